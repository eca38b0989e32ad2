#pragma once

// fcitx5's controller as an input-method framework for ImeName.
// Library-internal.

#include "vcl/qt/InputMethods.h"

namespace Vcl {

inline constexpr const char *Fcitx5Service = "org.fcitx.Fcitx5";

// Program: this program's name as fcitx5's Qt frontend gives it to the
// daemon, its file's name.
std::unique_ptr<TInputMethodFramework> MakeFcitx5(const QDBusConnection &Bus, const QString &Program);

} // namespace Vcl
