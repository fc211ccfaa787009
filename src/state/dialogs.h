// The platform's toasts and modal dialogs, shown on the overlay (nothing when there is none).
// A callback may be empty.
#pragma once

#include <functional>
#include <string>

void showToast(const std::string& text, int duration);
void showInfoDialog(const std::string& title, const std::string& msg, const std::string& okBtn,
                    std::function<void()> okCallback);
void showConfirmDialog(const std::string& title, const std::string& msg, const std::string& yesBtn,
                       const std::string& noBtn, std::function<void()> yesCallback,
                       std::function<void()> noCallback);
