# Wraps CMake: one build tree per configuration.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
FRAMES ?= 900
CMAKE_GEN := -G Ninja
space := $(subst ,, )

.PHONY: all test run optimized release retail release-retail optimized-asan optimized-tsan tsan smoke clean profile

all: optimized

build/optimized-asan/build.ninja:
	cmake -S . -B build/optimized-asan $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_SANITIZE=ON -DKOVRA_TESTS=ON
build/optimized-tsan/build.ninja:
	cmake -S . -B build/optimized-tsan $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_TSAN=ON -DKOVRA_TESTS=ON
build/optimized/build.ninja:
	cmake -S . -B build/optimized $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_TESTS=OFF
build/release/build.ninja:
	cmake -S . -B build/release $(CMAKE_GEN) -DKOVRA_CONFIG=Release -DKOVRA_TESTS=OFF
build/retail/build.ninja:
	cmake -S . -B build/retail $(CMAKE_GEN) -DKOVRA_CONFIG=Retail -DKOVRA_TESTS=OFF
# Release and Retail in one tree (Retail in retail/), each object that reads neither's
# definitions compiled once for both: the tree of `make test`. Its hosts play the sample root
# of the sanitizer tree (written by the same writers), so it builds no writers of its own.
# It is compiled by the counts of the profile tree's training (below).
RELEASE_RETAIL := -DKOVRA_CONFIG=Release -DKOVRA_WITH_RETAIL=ON -DKOVRA_TESTS=OFF \
  -DKOVRA_SAMPLE_ROOT=$(CURDIR)/build/optimized-asan/root
build/release-retail/build.ninja:
	cmake -S . -B build/release-retail $(CMAKE_GEN) $(RELEASE_RETAIL) $(PROFILE_USE)

# Profile-guided optimisation (cmake/profile.cmake): build/profile, a Release and Retail tree
# like the one above whose code counts what it runs, plays the README's versus run in both; the
# trees of `make test` and `make bench` are compiled by those counts. The training runs afresh
# each time (a few seconds); PROFILE=off leaves it and the counts out.
PROFILE ?= on
PROFILE_COUNTS := $(CURDIR)/build/profile/counts
PROFILE_RUN := --options 0x02001E0300C7 --pads host/versus_pads.txt --frames 9600 --quiet
ifeq ($(PROFILE),off)
PROFILE_USE := -DKOVRA_PROFILE=
PROFILE_STEP :=
else
PROFILE_USE := -DKOVRA_PROFILE=use -DKOVRA_PROFILE_DIR=$(PROFILE_COUNTS)
PROFILE_STEP := profile
endif
build/profile/build.ninja:
	cmake -S . -B build/profile $(CMAKE_GEN) $(RELEASE_RETAIL) -DKOVRA_PROFILE=generate \
	  -DKOVRA_PROFILE_DIR=$(PROFILE_COUNTS)
profile: build/profile/build.ninja build/optimized-asan/build.ninja
	cmake --build build/optimized-asan -j $(JOBS) --target kovra_root
	cmake --build build/profile -j $(JOBS)
	rm -rf $(PROFILE_COUNTS)
	./build/profile/kovra-host $(PROFILE_RUN)
	./build/profile/retail/kovra-host $(PROFILE_RUN)

optimized-asan: build/optimized-asan/build.ninja
	cmake --build build/optimized-asan -j $(JOBS)
optimized-tsan: build/optimized-tsan/build.ninja
	cmake --build build/optimized-tsan -j $(JOBS)
optimized: build/optimized/build.ninja
	cmake --build build/optimized -j $(JOBS)
release: build/release/build.ninja
	cmake --build build/release -j $(JOBS)
retail: build/retail/build.ninja
	cmake --build build/retail -j $(JOBS)
release-retail: build/release-retail/build.ninja build/optimized-asan/build.ninja $(PROFILE_STEP)
	cmake --build build/optimized-asan -j $(JOBS) --target kovra_root
	cmake -S . -B build/release-retail $(RELEASE_RETAIL) $(PROFILE_USE) >/dev/null
	cmake --build build/release-retail -j $(JOBS)

# A smoke run of a Release or Retail host: it must succeed and its summary must show no sprite
# drawn in the debug print pass (the Optimized module draws the frame timer's figures there from
# the first frames on).
smoke_without_debug_print = out=$$($(1) --frames 120 --quiet --debug-draws 2>&1); status=$$?; \
	echo "$$out"; [ $$status -eq 0 ] || exit $$status; \
	echo "$$out" | grep -q 'sprites drawn in the debug print pass: 0;' || \
	  { echo "$(1): the debug print pass drew"; exit 1; }

# The Optimized configuration with the sanitizers and every test (each test a ctest test of
# its own, as many at once as there are jobs; a failure is named in the closing lines), then
# Release and Retail built (in one tree) and each run through the host for a few frames.
test: optimized-asan
	cd build/optimized-asan && { ctest --output-on-failure --no-tests=error -j $(JOBS) || \
	  { echo "Failed tests:"; sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\).*/  \1/p' \
	      Testing/Temporary/LastTest.log | sort -u; exit 1; }; }
	$(MAKE) release-retail
	bash tools/check_exports.sh build/optimized-asan/kovra-qel-w64-Optimized.so \
	     build/release-retail/kovra-qel-w64-Release.so build/release-retail/retail/kovra-qel-w64-Retail.so
	$(call smoke_without_debug_print,./build/release-retail/kovra-host)
	$(call smoke_without_debug_print,./build/release-retail/retail/kovra-host)

# The suites that run threads beside the caller's (file workers, callback thread,
# preload, log window, host runs), built with ThreadSanitizer; any report fails the run.
TSAN_SUITES := QelSlFile*:QelSlFileCache*:QelSlFindFile*:QelSlNotify*:QelSlThread*:QelSlLock*:\
  QelSlSid*:QelSlWatchpoint*:QelSlHandle*:QelSlLog*:QelCslBuffer*:QelSlLz*:ArchiveTest*:ArchiveFileTest*:\
  FarcTest*:FarcMemberTest*:FarcStream*:FileLayerTest*:FlptTest*:KovraPlatformThread*:KovraPlatformSync*:\
  KovraFsFile*:ModuleEntry*:ArcadeMainHost*:StartupHost*:DevtoolsTest*:GsFreeList*:GsDeviceContext*:GsBuffer*:\
  GsShader*:GsEffect*:GsTex*:GsAsync*:GsDeferredRelease*:GsRwb*:GsQueryPool*:GsOcclusionQuery*:GsDebugText*:GsInit*:GsMeshRegistry*:GsMotionSet*
tsan: optimized-tsan
	cd build/optimized-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 \
	  suppressions=$(CURDIR)/tools/tsan.supp" ./kovra-tests --gtest_brief=1 \
	  --gtest_filter='$(subst $(space),,$(TSAN_SUITES))'

# The long soak of random pads (tests/host/random_pad_soak_host_test.cpp): four seeds on each of
# the console start, the arcade route and the versus route, 60000 frames each, then the mixed pads
# (soft resets among them) on every start path, the options menu, every team-battle course and
# every score-attack route, and the reset routes (some minutes); JOBS host processes at once;
# KOVRA_SOAK_ROUTE=text keeps only the routes whose name holds the text.
.PHONY: soak
soak: optimized-asan
	cd build/optimized-asan && KOVRA_SOAK=long KOVRA_SOAK_JOBS=$(JOBS) ./plain/kovra-tests --gtest_brief=1 \
	  --gtest_filter='RandomPadSoakLongHost.*'

run: optimized
	./build/optimized/kovra-host --frames '$(FRAMES)' --pads host/run_pads.txt

# Benchmark figures against yardsticks measured in the same run (Release, no sanitizers; the
# collision figures from an Optimized tree without sanitizers, the only one that has them).
.PHONY: bench
bench: $(PROFILE_STEP)
	@[ -f /usr/include/benchmark/benchmark.h ] || { echo "make bench: the Google Benchmark library is missing:" \
	  "apt-get install libbenchmark-dev (.ci/run installs it)" >&2; exit 2; }
	cmake -S . -B build/bench $(CMAKE_GEN) -DKOVRA_CONFIG=Release -DKOVRA_TESTS=OFF -DKOVRA_BENCH=ON $(PROFILE_USE)
	cmake --build build/bench -j $(JOBS)
	./build/bench/kovra-bench
	./build/bench/kovra-bench-item-table
	cmake -S . -B build/bench-optimized $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_TESTS=OFF -DKOVRA_BENCH=ON
	cmake --build build/bench-optimized -j $(JOBS) --target kovra-bench-collision
	./build/bench-optimized/kovra-bench-collision

clean:
	rm -rf build

# Every file of the sample root removed or damaged in each of five ways, and with a value changed
# in each of the value kinds (docs/data-files.md says what each must give): the groups of the
# list one after another (a line as each ends), DAMAGE_JOBS rows of a group at once, then the
# rows and the time. Not part of `make test`, which runs a seeded share of each group, the
# groups side by side.
# The value rows take DAMAGE_SPOTS spots of each file and kind (the path's own, the others picked
# by the seed the run prints).
DAMAGE_JOBS ?= 4
DAMAGE_SPOTS ?= 2
.PHONY: damage
damage: optimized-asan
	@cd build/optimized-asan && start=$$(date +%s); status=0; \
	  KOVRA_DAMAGE_ROWS=all KOVRA_DAMAGE_SPOTS=$(DAMAGE_SPOTS) KOVRA_DAMAGE_JOBS=$(DAMAGE_JOBS) ctest -R '^DamagedRoot' --timeout 3600 \
	    --output-on-failure || status=1; \
	  awk '/^[A-Za-z]+: [0-9]+ rows in [0-9]+ s, [0-9]+ failed$$/ { rows += $$2; failed += $$(NF-1) } \
	    END { printf "damaged roots: %d rows, %d failed", rows, failed }' Testing/Temporary/LastTest.log; \
	  echo " in $$(( $$(date +%s) - start )) s on $(DAMAGE_JOBS) jobs"; exit $$status

# Each route of the README's table (and the ring-out match) played once and stopped after every
# frame of it, each stop in a copy of the process while the play goes on (see
# tests/host/stop_sweep_host_test.cpp): the routes one after another, STOPS_JOBS stops at once,
# a line as each route ends, then the stops and the time. Not part of `make test`, which stops
# a seeded share of each route's frames and the frames where a stop once hung.
STOPS_JOBS ?= 4
.PHONY: stops
stops: optimized-asan
	@cd build/optimized-asan && start=$$(date +%s); \
	  { KOVRA_STOPS=all KOVRA_STOPS_JOBS=$(STOPS_JOBS) ./kovra-tests --gtest_brief=1 --gtest_filter='StopSweep*' \
	    2>&1; echo $$? > stops.status; } | tee stops.log | grep --line-buffered -E ' stops of |stop after frame|FAILED|Failure'; \
	  awk '/^[A-Za-z]+: [0-9]+ stops of [0-9]+ frames played in [0-9]+ s, [0-9]+ failed/ { routes++; stops += $$2; \
	    failed += $$11 } END { printf "stops: %d routes, %d stops, %d failed", routes, stops, failed }' stops.log; \
	  echo " in $$(( $$(date +%s) - start )) s on $(STOPS_JOBS) jobs"; exit $$(cat stops.status)

# libFuzzer targets (fuzz/), one per reader of data files, built with clang 16 in build/fuzz
# and run FUZZ_SECONDS each (FUZZ_PARALLEL at a time); not part of `make test`.
.PHONY: fuzz
FUZZ_SECONDS ?= 30
FUZZ_PARALLEL ?= 1
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(JOBS)
