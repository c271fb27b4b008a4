// The system's steps as the output's sequence takes them.
#include "output/steps.hpp"

namespace output {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the tests' seam
Steps steps;

}  // namespace output
