// The password check value of protected sources.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t kNoPasswordCheck = 0xFFFFFFFFu;  // a protected source that needs no password

// An empty password gives 0xFFFFFFFF; no other password gives 0 (a plain file) or 0xFFFFFFFF.
uint32_t EditHashPassword(std::string_view password);
