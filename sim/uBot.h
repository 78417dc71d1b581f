// One fighter: its network, its place in the arena, its score and its links to other bots.
#pragma once

#include "numerics/uANN.h"
#include "numerics/uVec.h"

#include <memory>
#include <vector>

class TWorld;

class TBot {
  public:
    /// Builds a bot with a random network (42 draws) and places it (Reset, 4 draws).
    /// The world's arena size must be set before.
    TBot(TWorld& world, int id);
    /// Unlinks the bot from every bot that it targets or that targets it, so that no
    /// surviving bot is left holding a pointer to it.
    ~TBot();
    TBot(const TBot&) = delete;
    TBot& operator=(const TBot&) = delete;

    TVec Pos;             ///< position in arena pixels, origin top-left, Y downwards
    TVec Heading;         ///< direction of travel, length 1 (or (0, 0), see Reset)
    float Reload = 0;     ///< steps with a target since the last shot or Reset
    float Turn = 0;       ///< steering from the last network output, -0.205..0.205
    float Speed = 0;      ///< pixels per step from the last network output, -0.315..1.785
    TVec ToTarget;        ///< unit vector towards the target, as of the last Sense
    TVec Facing;          ///< normalised Heading, as of the last Sense
    float TargetDist = 0; ///< distance to the target in pixels, as of the last Sense
    float InAngle = 0;    ///< network input 0: bearing of the target, -1..1
    float InDist = 0;     ///< network input 1: distance of the target, -1..1
    int Health = 0;       ///< hit points left, 1..MaxHealth while alive
    int MaxHealth = 0;    ///< full hit points (8)
    std::unique_ptr<TNeuralNet> Brain; ///< owned network
    int Id = 0;                        ///< unique among the bots of a run
    float Score = 0;                   ///< fitness
    bool Elite = false;                ///< survived the last generation change
    int CrossPoint = -1;               ///< cut index of the crossing that made the bot; -1 if none
    /// Bots whose Target is this bot, in the order they chose it. Not owned.
    std::vector<TBot*> Attackers;
    /// The bot this one pursues, or nullptr. Not owned.
    TBot* Target = nullptr;

    void Reset();
    void Respawn();
    void TakeHit();
    void FindTarget();
    void Sense();
    void ComputeInputs();
    void Think();
    /// Reads exactly two outputs.
    void ApplyOutputs(const double outputs[2]);
    void ApplyOutputs(const FNumArray& outputs) { ApplyOutputs(outputs.data()); }
    void TurnBy(double amount);
    void TryFire();
    void AddAttacker(TBot& bot);
    void RemoveAttacker(const TBot& bot);
    void ClearTarget();
    void AddHitScore();

    TWorld& World;

  private:
    void PlaceRandomly();
};
