#include "service/caller_gone_check.h"

#include <memory>
#include <optional>
#include <utility>

namespace service {

std::function<bool()> callerGoneCheck(std::function<bool()> askConnection, SteadyNow now) {
  // Shared by the copies of the check that a request's handlers make; asked from the request's
  // own thread only.
  struct AskState {
    std::function<bool()> Ask;
    SteadyNow Now;
    std::optional<std::chrono::steady_clock::time_point> LastAsked;
    bool Gone = false;
  };
  auto state = std::make_shared<AskState>();
  state->Ask = std::move(askConnection);
  state->Now = std::move(now);
  return [state] {
    if (state->Gone) return true;
    const std::chrono::steady_clock::time_point time = state->Now();
    if (state->LastAsked && time - *state->LastAsked < callerGoneAskInterval) return false;
    state->LastAsked = time;
    state->Gone = state->Ask();
    return state->Gone;
  };
}

}  // namespace service
