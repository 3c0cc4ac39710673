// Each loop's memory, what it keeps between blocks besides its samples, is
// a struct of doubles made from a list X(name) in its header, whose names
// R's states use as they are. Standard C++ only.
#ifndef TOLMAVEN_CORE_LOOP_MEMORY_H
#define TOLMAVEN_CORE_LOOP_MEMORY_H

// A memory's field, 0 until set.
#define TOLMAVEN_MEMORY_FIELD(name) double name = 0.0;

#endif
