# make build | make run | make test   (each installs what is missing first)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PORT_ARGS ?=

.PHONY: deps build engine ui run test e2e bench fuzz clean

deps:
	@sh scripts/install-deps.sh
	@if [ -f web/package.json ] && [ ! -d web/node_modules ]; then cd web && npm ci --no-audit --no-fund; fi

engine: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

ui: deps
	@if [ -f web/package.json ]; then cd web && npm run build; fi

build: engine ui

run: build
	@cd dist && if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then ./morvek-garage --headless; else ./morvek-garage; fi

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@if [ -f web/package.json ]; then cd web && npm test && npm run e2e; fi
	@$(MAKE) --no-print-directory fuzz

# libFuzzer harnesses (clang, separate build in build-fuzz/), a few seconds each.
fuzz: deps
	@JOBS=$(JOBS) sh scripts/run-fuzz.sh

e2e: build
	@cd web && npm run e2e

bench: engine
	@for b in $(BUILD_DIR)/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD_DIR) dist
