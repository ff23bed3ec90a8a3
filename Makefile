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

.PHONY: deps configure build run test bench fuzz clean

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

bench: build
	@for b in $$(find $(BUILD)/bench -type f -executable -not -path "*/CMakeFiles/*" | sort); do echo "== $$b"; $$b; done

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DAO_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	@rm -rf $(BUILD) build-fuzz
