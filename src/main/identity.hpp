// The application's compiled-in identity.
#pragma once

#include <string_view>

#include "main/version.hpp"  // generated from the project version

namespace zn::identity {

inline constexpr std::string_view kProductName = "Zephyrnest";
inline constexpr std::string_view kVersion = version::kText;
inline constexpr int kVersionMajor = version::kMajor;
inline constexpr int kVersionMinor = version::kMinor;
inline constexpr int kVersionPatch = version::kPatch;
inline constexpr std::string_view kAppId = "com.zephyrnest.desktop";
inline constexpr std::string_view kPackageName = "zephyrnest-desktop";
inline constexpr std::string_view kDescription = "Zephyrnest para escritorio";
inline constexpr std::string_view kDeepLinkPrefix = "zephyrnest://";

// The private origin the pages are served from. Every page, frame and worker shares it.
inline constexpr std::string_view kScheme = "app";
inline constexpr std::string_view kOriginHost = "zephyrnest.localhost";
inline constexpr std::string_view kOrigin = "app://zephyrnest.localhost";
inline constexpr std::string_view kStartUrl = "app://zephyrnest.localhost/index.html";

// Main window.
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Zephyrnest";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 600;

}  // namespace zn::identity
