# The native test program: GoogleTest on an embedded R. A build with other
# flags (sanitizers, say) sets NATIVE_CXXFLAGS and NATIVE_LDFLAGS, its own
# NATIVE_BUILD, and TOLMAVEN_LIB to a library it has installed itself. The
# reference sums in the tests need -ffp-contract=off as the kernels do.
NATIVE_BUILD    ?= $(CURDIR)/build/native
NATIVE_CXX      ?= $(R_CXX)
NATIVE_CXXFLAGS ?= -O2 -g
NATIVE_LDFLAGS  ?=
NATIVE_SOURCES  := $(wildcard tests/native/*.cpp)
NATIVE_HEADERS  := $(wildcard tests/native/*.h)
NATIVE_TEST      = $(NATIVE_BUILD)/tolmaven-native-test
# The objects are compiled against the headers of the tolmaven in
# NATIVE_HEADER_LIB into NATIVE_OBJECT_DIR (TOLMAVEN_LIB's, in
# NATIVE_BUILD, unless set). A build with the same compiler and flags
# links the objects of the test library's build instead of compiling its
# own: every build installs the same public headers, and a client built
# once links any build of tolmaven.
NATIVE_HEADER_LIB ?= $(TOLMAVEN_LIB)
NATIVE_OBJECT_DIR ?= $(NATIVE_BUILD)
NATIVE_OBJECTS     = $(NATIVE_SOURCES:tests/native/%.cpp=$(NATIVE_OBJECT_DIR)/%.o)

# Succeeds when the C++ compiler finds GoogleTest, header and library.
GTEST_FOUND = printf '\043include <gtest/gtest.h>\nint main() { return 0; }\n' | \
	$(R_CXX) -x c++ - -o /dev/null -lgtest -pthread >/dev/null 2>&1

# $(call native_tests,LIB,BUILD[,OBJECTS]): the native test program, built
# in BUILD against the tolmaven in library tree LIB, and run; with OBJECTS,
# from the objects compiled there against the test library's headers.
# Where GoogleTest is missing and cannot be installed (without root), a
# message instead.
native_tests = \
	if $(GTEST_FOUND) || { $(DEPS) --deb --optional libgtest-dev && $(GTEST_FOUND); }; then \
	  $(MAKE) -j$(BUILD_JOBS) TOLMAVEN_LIB="$(1)" NATIVE_BUILD="$(2)" \
	    $(if $(3),NATIVE_HEADER_LIB="$(TEST_LIB)" NATIVE_OBJECT_DIR="$(3)") \
	    NATIVE_CXX="$(NATIVE_CXX)" native-test; \
	else \
	  echo "native tests skipped: GoogleTest (libgtest-dev) is not installed;" \
	    "install libgtest-dev as root" >&2; \
	fi
native-deps: deps
	$(GTEST_FOUND) || $(DEPS) --deb libgtest-dev
# The program reaches tolmaven both ways: linked, and through the routines
# it registers once its namespace is loaded from TOLMAVEN_LIB.
native-test: $(NATIVE_TEST)
	R_HOME="$(R_HOME_DIR)" R_LIBS="$(abspath $(TOLMAVEN_LIB))" $(NATIVE_TEST)
$(NATIVE_OBJECT_DIR)/%.o: tests/native/%.cpp $(NATIVE_HEADERS) \
	  $(abspath $(NATIVE_HEADER_LIB))/tolmaven/libs/tolmaven.so | native-deps
	mkdir -p "$(NATIVE_OBJECT_DIR)"
	$(NATIVE_CXX) $(call tolmaven_cppflags,$(NATIVE_HEADER_LIB)) \
	  $(if $(ARMADILLO_INCLUDE),-I$(ARMADILLO_INCLUDE)) \
	  -ffp-contract=off -Wall \
	  $(NATIVE_CXXFLAGS) -c $< -o $@

$(NATIVE_TEST): $(NATIVE_OBJECTS) $(TOLMAVEN_DLL)
	mkdir -p "$(NATIVE_BUILD)"
	$(NATIVE_CXX) $(NATIVE_CXXFLAGS) $(NATIVE_OBJECTS) -o $@ \
	  $(TOLMAVEN_LIBS) -lgtest -pthread $(NATIVE_LDFLAGS)
