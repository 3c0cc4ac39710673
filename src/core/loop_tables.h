// What the loops' tables share: each loop's memory is a struct of doubles
// made from a list X(name), and each code table (detectors, algorithms) an
// enum made from rows X(name, code, r_name), whose names R reads at load.
// Standard C++ only.
#ifndef TOLMAVEN_CORE_LOOP_TABLES_H
#define TOLMAVEN_CORE_LOOP_TABLES_H

// A memory's field, 0 until set.
#define TOLMAVEN_MEMORY_FIELD(name) double name = 0.0;

// A code table's enumerator.
#define TOLMAVEN_CODE_ENUMERATOR(name, code, r_name) name = code,

// For `return TABLE(TOLMAVEN_IS_CODE) false;` in a function of `value`:
// whether value is one of the table's codes.
#define TOLMAVEN_IS_CODE(name, code, r_name) value == name ||

#endif
