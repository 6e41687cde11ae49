# Wraps CMake: one build tree per configuration.
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
FRAMES ?= 300
CMAKE_GEN := -G Ninja

.PHONY: all test run optimized release retail optimized-asan smoke clean

all: optimized

build/optimized-asan/build.ninja:
	cmake -S . -B build/optimized-asan $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_SANITIZE=ON -DKOVRA_TESTS=ON
build/optimized/build.ninja:
	cmake -S . -B build/optimized $(CMAKE_GEN) -DKOVRA_CONFIG=Optimized -DKOVRA_TESTS=OFF
build/release/build.ninja:
	cmake -S . -B build/release $(CMAKE_GEN) -DKOVRA_CONFIG=Release -DKOVRA_TESTS=OFF
build/retail/build.ninja:
	cmake -S . -B build/retail $(CMAKE_GEN) -DKOVRA_CONFIG=Retail -DKOVRA_TESTS=OFF

optimized-asan: build/optimized-asan/build.ninja
	cmake --build build/optimized-asan -j $(JOBS)
optimized: build/optimized/build.ninja
	cmake --build build/optimized -j $(JOBS)
release: build/release/build.ninja
	cmake --build build/release -j $(JOBS)
retail: build/retail/build.ninja
	cmake --build build/retail -j $(JOBS)

# The Optimized configuration with the sanitizers and every test (each test a ctest test of
# its own, as many at once as there are jobs; a failure is named in the closing lines), then
# Release and Retail built and each run through the host for a few frames.
test: optimized-asan
	cd build/optimized-asan && { ctest --output-on-failure --no-tests=error -j $(JOBS) || \
	  { echo "Failed tests:"; sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\).*/  \1/p' \
	      Testing/Temporary/LastTest.log | sort -u; exit 1; }; }
	$(MAKE) release retail
	bash tools/check_exports.sh build/optimized-asan/kovra-qel-w64-Optimized.so \
	     build/release/kovra-qel-w64-Release.so build/retail/kovra-qel-w64-Retail.so
	./build/release/kovra-host --frames 120 --quiet
	./build/retail/kovra-host --frames 120 --quiet

run: optimized
	./build/optimized/kovra-host --frames $(FRAMES) --pads host/run_pads.txt

clean:
	rm -rf build
