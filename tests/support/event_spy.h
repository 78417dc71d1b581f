// A run listener that writes down every event it gets, for tests of a run's events.
#pragma once

#include "run/run.h"

#include <string>
#include <utility>
#include <vector>

namespace fraymind_test {

/// Keeps the events of a run in order as lines of a log: "GenerationStarted 0",
/// "RankingChanged", "StepDone 0:1" (generation : steps in it), "FrameDone" and
/// "GenerationFinished 1" (the record's generation), and counts each kind. A test that
/// needs to look at the run at one event overrides it and calls this class's version.
class EventSpy : public fraymind::RunListener {
  public:
    void GenerationStarted(const fraymind::Run& run) override {
        ++Started;
        Log.push_back("GenerationStarted " + std::to_string(run.Generation()));
    }
    void GenerationFinished(const fraymind::Run&,
                            const fraymind::GenerationRecord& record) override {
        ++Finished;
        Records.push_back(record);
        Log.push_back("GenerationFinished " + std::to_string(record.Generation));
    }
    void RankingChanged(const fraymind::Run&) override {
        ++RankingChanges;
        Log.push_back("RankingChanged");
    }
    void StepDone(const fraymind::Run& run) override {
        ++Steps;
        Log.push_back("StepDone " + std::to_string(run.Generation()) + ":" +
                      std::to_string(run.GetWorld().StepsInGeneration));
    }
    void FrameDone(const fraymind::Run&) override {
        ++Frames;
        Log.push_back("FrameDone");
    }

    /// The log so far, which starts afresh.
    std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }

    std::vector<std::string> Log;
    /// The records that GenerationFinished brought, in order.
    std::vector<fraymind::GenerationRecord> Records;
    int Started = 0;
    int Finished = 0;
    int RankingChanges = 0;
    int Steps = 0;
    int Frames = 0;
};

} // namespace fraymind_test
