// The SDL2 window presenter, made by CreatePresenter; separate so headless builds of tests
// never need to know SDL's types.
#pragma once

#include <memory>
#include <string>

#include "platform/host/presenter.h"

namespace host {

// Opens a window with the given title, or returns none and says why in *error. The settings
// say how the picture is shaped in it (PCXKIT_ASPECT).
std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& title, const Settings& settings,
                                                 std::string* error);
// The same with the default settings (tests).
std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& title, std::string* error);

}  // namespace host
