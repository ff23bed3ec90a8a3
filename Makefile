# Set-up and build entry points. Every target installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# The X server tests each bring a server of their own and run side by side; each draws in
# software on several threads, so fewer run at once than there are cores.
X_JOBS ?= $(shell n=$$(( $(JOBS) * 2 / 3 )); [ $$n -gt 0 ] && echo $$n || echo 1)
BUILD_TYPE ?= RelWithDebInfo
WERROR := $(if $(CI),ON,OFF)
# The web engine refuses its sandbox as root.
ROOT_ENV := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1,)

# Seconds each fuzz target runs in `make fuzz-smoke`.
FUZZ_SECONDS ?= 5

.PHONY: deps configure build run test bench fuzz fuzz-smoke clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DAO_WERROR=$(WERROR) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/app/arvixoptic

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE xvfb --no-tests=error
	@cd $(BUILD) && if ctest -N -L xvfb | grep -q 'Total Tests: [1-9]'; then \
	  QT3D_RENDERER=opengl $(ROOT_ENV) ctest --output-on-failure -j $(X_JOBS) -L xvfb; fi

# The start-up benchmark's 3D reference renders only under an X server: one is brought when none is set.
BENCH_X := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

bench: build
	@for b in $$(find $(BUILD)/bench -type f -executable -not -path "*/CMakeFiles/*" | sort); do echo "== $$b"; QT3D_RENDERER=opengl $(ROOT_ENV) $(BENCH_X) $$b; done

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DAO_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)

# Builds every fuzz target and runs each for a few seconds from an empty corpus (CI does this).
fuzz-smoke: fuzz
	@for f in $$(find build-fuzz/fuzz -type f -executable -not -path "*/CMakeFiles/*" | sort); do \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) > $$f.log 2>&1 || { tail -n 60 $$f.log; exit 1; }; \
	  grep -E '^Done [0-9]+ runs' $$f.log || true; \
	done

clean:
	@rm -rf $(BUILD) build-fuzz
