// The bots' feed-forward network: 2 inputs, one hidden layer of 8, 2 outputs, 42 weights.
#pragma once

#include <span>
#include <vector>

class TRandom;

/// A growable array of doubles with value semantics: weights, inputs and outputs.
using FNumArray = std::vector<double>;

/// One neuron. Its weights live in the network's single contiguous weight array.
struct TNeuron {
    /// Number of weights: inputs + 1 for the bias (the last weight).
    int InputCount = 0;
    /// Element k < InputCount - 1 multiplies input k; the last element is the bias weight.
    std::span<double> Weights;
};

/// One layer; all its neurons have the same InputCount.
struct TNeuronLayer {
    int NeuronCount = 0;
    std::vector<TNeuron> Neurons;
};

/// A fully connected network. The weights are kept in one array in the flat order that
/// crossover, mutation and the genome table share: layers by index, neurons by index, then
/// each neuron's input weights followed by its bias.
class TNeuralNet {
  public:
    /// Builds a 2-8-2 network with random weights: 42 draws from rng, in flat order.
    explicit TNeuralNet(TRandom& rng);
    // Spans into Storage make a copy unsafe; networks are never copied anyway.
    TNeuralNet(const TNeuralNet&) = delete;
    TNeuralNet& operator=(const TNeuralNet&) = delete;

    const int InputCount = 2;
    const int OutputCount = 2;
    const int HiddenLayerCount = 1;
    const int NeuronsPerHidden = 8;
    /// Hidden layers first, the output layer last. Read-only to everyone but the network.
    std::vector<TNeuronLayer> Layers;

    /// All weights in flat order.
    FNumArray CollectWeights() const;
    /// Number of weights (42).
    int WeightCount() const { return static_cast<int>(Storage.size()); }
    /// Overwrites every weight in flat order from w[0], w[1], ...; values past WeightCount
    /// are ignored. A shorter array loads only the values it holds.
    void LoadWeights(const FNumArray& w);
    /// One forward pass; an empty result when inputs does not hold exactly InputCount values.
    FNumArray Evaluate(const FNumArray& inputs) const;
    /// The same pass without allocating: writes OutputCount values to out. Returns false
    /// (writing nothing) when count differs from InputCount.
    bool Evaluate(const double* inputs, int count, double* out) const;

    /// The activation: 1 / (1 + e^(-a / p)).
    static double Squash(double a, double p);
    /// One initial weight: (Random(10000) - 5000) / 10000.
    static double RandomWeight(TRandom& rng);

  private:
    void BuildLayers(TRandom& rng);
    void AddLayer(int neurons, int inputsPerNeuron, TRandom& rng);

    std::vector<double> Storage;
};
