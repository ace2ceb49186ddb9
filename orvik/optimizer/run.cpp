#include "orvik/optimizer/run.hpp"

namespace orvik {

// Until the optimisation lands, the run ends right after the input has been read.
beltra::Status run(std::string_view, const RunConfig&, Xoshiro256pp&) { return beltra::ok_status(); }

}  // namespace orvik
