// The labels of the last build as the workspace's label page lists them: every label of the build's label list of
// one kind (code labels or data labels) that has a source position, in list order.
#pragma once

#include <cstdint>
#include <functional>

// Calls `each` with the name and the packed source position (file << 20 | line) of every label of `kind` (64 code
// labels, 70 data labels) in the label list that has a position.
void DbgForEachLabel(int kind, const std::function<void(const char* name, uint32_t position)>& each);
