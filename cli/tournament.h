// fraymind-sim --tournament: the tournaments of a hall of fame instead of a run, written as CSV
// files and, where Qt is built, as pictures.
#pragma once

#include "cli/options.h"
#include "cli/output_file.h"
#include "formats/hall_of_fame_file.h"
#include "tournament/tournament.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fraymind {

/// The champions that options ask for of fame: every generation's, or at most
/// options.Champions of them spread over the run.
std::vector<Champion> ChosenChampions(const HallOfFame& fame, const RunOptions& options);

/// The tournament's settings as options give them.
TournamentSettings TournamentSettingsOf(const RunOptions& options);

/// The matrix as CSV: a header line, then one line per cell, row by row (the champion) and
/// within a row by column (its opponent): generation, opponent_generation, champion_id,
/// opponent_id, score_difference, hits, hits_taken; numbers with 17 significant digits.
std::string MatrixCsv(const TournamentResult& result);

/// The curves as CSV: a header line, then one line per champion: generation, champion_id,
/// master_score_difference, master_wins, panel_score_difference, panel_wins.
std::string CurvesCsv(const TournamentResult& result);

/// The heading of the pictures: what was played, under which rules.
std::string TournamentHeading(const TournamentResult& result);

/// The tournament's files, opened with the other outputs before anything is played.
struct TournamentOutputs {
    WholeOutputFile MatrixCsv;
    WholeOutputFile MatrixPng;
    WholeOutputFile CurvesCsv;
    WholeOutputFile CurvesPng;
};

/// What playing the tournament did.
struct TournamentReport {
    int ExitCode = ExitOk;
    std::int64_t Matches = 0; ///< matches played
    std::int64_t Total = 0;   ///< matches the tournament holds
    double Seconds = 0;       ///< wall-clock time of the matches
    int Threads = 1;
    bool Stopped = false; ///< stop ended it before every match was played
    /// One message per output that failed.
    std::vector<std::string> Errors;
};

/// Plays the tournament of the champions of fame that options ask for, with the progress
/// line on progress (when showProgress), and writes the files asked for once it is whole;
/// stopped by stop, it writes none.
TournamentReport PlayTournamentFiles(const HallOfFame& fame, const RunOptions& options,
                                     TournamentOutputs& files, const std::atomic<bool>* stop,
                                     std::FILE* progress, bool showProgress);

} // namespace fraymind
