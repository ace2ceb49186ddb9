#pragma once
// The receiver of the solutions that the optimisation phases and the separator reach.
//
// Reports arrive on the main thread only, in the order in which the solutions arise; the
// separator reports from its control loop, never from its workers, so a listener needs no lock.
// The solution is only lent for the call: a listener that needs it later copies it.
#include <cstdint>

namespace beltra {
struct Solution;
}

namespace orvik {

// What a report is about. The codes are part of the contract with the listener.
enum class ReportKind : std::uint8_t {
  ExplFeasible = 0,    // exploration: the initial solution and every new best feasible one
  ExplInfeasible = 1,  // exploration: the result of a separation that did not reach feasibility
  ExplImproving = 2,   // separator: a new lowest loss during a separation (frequent; keep cheap)
  CmprFeasible = 3,    // compression: a successful compression step
  Final = 4,           // compression: the final solution of the run, reported exactly once, last
};

class SolutionListener {
 public:
  virtual ~SolutionListener() = default;
  virtual void report(ReportKind kind, const beltra::Solution& solution) = 0;
};

// Ignores every report.
class NullListener final : public SolutionListener {
 public:
  void report(ReportKind, const beltra::Solution&) override {}
};

}  // namespace orvik
