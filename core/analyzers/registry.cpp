// The only place that lists the analyzers. Adding one touches:
//   - core/analyzers/<topic>.h and .cpp: the class, with its finding texts in
//     a table of FindingText at the top of the .cpp, as every analyzer has;
//   - two lines here: its #include, and its push_back in its set at the place
//     its priority gives it;
//   - tests/core/analyzers/<topic>_test.cpp;
//   - the expected names of its set in tests/core/analyzers/registry_test.cpp
//     (and the expected priorities, for a Flink or Spark analyzer);
//   - the list of analyzers in README.md;
//   - for a Beam analyzer, a decision about the "Available: ..." message in
//     python/functions/chosen.cpp. That list of the Beam set is fixed text on
//     purpose, not read from here; tests/python/test_chosen.py compares it
//     with this set and fails until the message names the new analyzer (and
//     its AVAILABLE_TEXT follows) or the test is changed to say why not.
// Whole-set runs report the new analyzer too, so the Python tests that list
// a set (BEAM_NAMES in test_analysis.py and test_robustness.py) and the
// golden reports of its framework change with it.
#include "core/analyzers/registry.h"

#include <algorithm>
#include <memory>

#include "core/analyzers/best_practices.h"
#include "core/analyzers/cost.h"
#include "core/analyzers/deployment.h"
#include "core/analyzers/flink_checkpoint.h"
#include "core/analyzers/flink_state.h"
#include "core/analyzers/flink_watermark.h"
#include "core/analyzers/graph.h"
#include "core/analyzers/hotkey.h"
#include "core/analyzers/reliability.h"
#include "core/analyzers/shuffle.h"
#include "core/analyzers/spark_join.h"
#include "core/analyzers/spark_shuffle.h"
#include "core/analyzers/spark_streaming.h"
#include "core/analyzers/state.h"
#include "core/analyzers/synthesis.h"
#include "core/analyzers/windowing.h"

namespace dadeduzevov {

// One line per analyzer, in ascending priority; nothing sorts at run time.
AnalyzerSet create_analyzers(const RulesConfig& rules) {
  AnalyzerSet set;
  set.reserve(10);  // one block for the list rather than five as it grows
  set.push_back(std::make_unique<GraphAnalyzer>());
  set.push_back(std::make_unique<HotKeyAnalyzer>(rules.hotkey));
  set.push_back(std::make_unique<ShuffleAnalyzer>());
  set.push_back(std::make_unique<WindowingAnalyzer>());
  set.push_back(std::make_unique<StateAnalyzer>(rules.state));
  set.push_back(std::make_unique<CostAnalyzer>(rules.cost));
  set.push_back(std::make_unique<ReliabilityAnalyzer>());
  set.push_back(std::make_unique<BestPracticesAnalyzer>());
  set.push_back(std::make_unique<DeploymentAnalyzer>());
  set.push_back(std::make_unique<SynthesisEngine>());
  return set;
}

AnalyzerSet create_spark_analyzers(const RulesConfig& rules) {
  AnalyzerSet set;
  set.reserve(3);
  set.push_back(std::make_unique<SparkShuffleAnalyzer>());
  set.push_back(std::make_unique<SparkJoinAnalyzer>(rules.spark_join));
  set.push_back(std::make_unique<SparkStreamingAnalyzer>());
  return set;
}

AnalyzerSet create_flink_analyzers() {
  AnalyzerSet set;
  set.reserve(3);
  set.push_back(std::make_unique<FlinkCheckpointAnalyzer>());
  set.push_back(std::make_unique<FlinkStateAnalyzer>());
  set.push_back(std::make_unique<FlinkWatermarkAnalyzer>());
  return set;
}

AnalyzerSet create_analyzers_by_names(std::span<const std::string> names, const RulesConfig& rules) {
  AnalyzerSet all = create_analyzers(rules);
  AnalyzerSet chosen;
  for (std::unique_ptr<Analyzer>& analyzer : all) {
    const std::string_view name = analyzer->name();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      chosen.push_back(std::move(analyzer));
    } else {
      analyzer.reset();
    }
  }
  return chosen;
}

}  // namespace dadeduzevov
