// An allocator with a budget: it hands out memory while the bytes it has out stay within the
// budget, and past that it fails as an allocator fails when memory is short. Memory given back
// returns to the budget; small blocks are carved from chunks that are freed with the allocator,
// so it suits objects that mostly live as long as it does. Its blocks are expendable memory
// (runtime/XAMemory.h): refused once needed memory has run short.
#pragma once

#include "runtime/CFAllocator.h"

// A new allocator, made in allocator, with room for budget bytes (each allocation counts its
// size and a small header); NULL when memory fails.
CFAllocatorRef XABudgetAllocatorCreate(CFAllocatorRef allocator, CFIndex budget);
// The bytes that budgetAllocator has out now, headers included.
CFIndex XABudgetAllocatorGetBytesInUse(CFAllocatorRef budgetAllocator);
