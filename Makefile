# The module, its checks and the examples. `make demo` and `make test` set
# up a fresh machine first (Debian packages, AngelScript's sources, npm).
NODE_GYP = node node_modules/node-gyp/bin/node-gyp.js
# The installed Node's own headers, so that node-gyp downloads nothing.
NODEDIR := $(shell node -p "require('path').resolve(process.execPath, '../..')" 2>/dev/null)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup build cross demo test test-wasm test-recording test-memory test-editor bench differential fuzz fuzz-grid fuzz-coverage package vsix clean

setup:
	scripts/setup.sh

build: setup
	$(NODE_GYP) configure --loglevel=warn --nodedir="$(NODEDIR)"
	$(NODE_GYP) build --loglevel=warn --jobs $(JOBS)

# The prebuilds for Windows x64 and Linux arm64 and the WebAssembly build,
# cross-compiled with Debian's toolchains (scripts/cross-build.js).
cross: setup
	node scripts/cross-build.js win32-x64
	node scripts/cross-build.js linux-arm64
	node scripts/cross-build.js wasm32

demo: build
	cd examples && ../bin/tolvi-check || test $$? -eq 1

test: build cross
	node --test --expose-gc test/*.test.js

# The suite against the WebAssembly build (lib/wasm); `make test` runs the
# module's and the checker's tests so. Not part of `make test`.
test-wasm: build cross
	TOLVI_BACKEND=wasm node --test --expose-gc test/*.test.js

# The suite with every build recording symbols: recording changes no
# diagnostic. The tests of the class itself and of the option are left
# out, since the recording stands in for the class. Not part of `make test`.
test-recording: build
	NODE_OPTIONS="--require $(CURDIR)/test/record-symbols.js" node --test --expose-gc \
	  $(filter-out test/module.test.js test/symbols.test.js,$(wildcard test/*.test.js))

# The suite under AddressSanitizer; not part of `make test`.
test-memory: setup
	scripts/test-memory.sh

# Benchmarks, run by hand: each prints ratios measured side by side.
bench: build
	node bench/overhead.js
	node bench/handoff.js
	node bench/messages.js
	node --expose-gc bench/memory.js
	node bench/engine.js
	node bench/pool.js
	node bench/child-memory.js
	node bench/config.js
	node bench/lsp.js
	node bench/includes.js
	node --expose-gc bench/symbols.js
	node bench/cli-messages.js
	node bench/scale.js
	node bench/startup.js
	node bench/roots.js
	node bench/host-interfaces.js

# The engine with and without the patches that only make it faster, every
# diagnostic compared (see bench/README.md); then each engine against its
# release as released, on the scripts that release ships. Run by hand after
# changing the patches.
differential: build
	nice node bench/differential.js
	nice node bench/engines-differential.js

# The fuzzer, run by hand (see FUZZING.md): the whole expression grid, then
# FUZZ_MINUTES of mutated cases; findings under build-fuzz/findings.
FUZZ_MINUTES = 10
fuzz: fuzz-grid
	nice node fuzz/fuzz.js --minutes $(FUZZ_MINUTES)

# The expression grid alone, under a minute.
fuzz-grid: build
	nice node fuzz/fuzz.js --grid

# The engine's calls under libFuzzer and AddressSanitizer, coverage-guided;
# installs libFuzzer from Debian when it is missing.
fuzz-coverage: setup
	fuzz/coverage.sh $$(( $(FUZZ_MINUTES) * 60 ))

# dist/tolvi-<version>.tgz, with prebuilt binaries for linux-x64 (built
# here), linux-arm64 and win32-x64 (cross-compiled).
package: build cross
	rm -rf prebuilds/linux-x64 dist
	JOBS=$(JOBS) npm_config_nodedir="$(NODEDIR)" node node_modules/prebuildify/bin.js --napi --strip
	# Each other engine's module beside the default's, where lib/engines.js
	# looks (and not the copies that prebuildify takes from build/Release).
	rm -f prebuilds/linux-x64/*.so
	mkdir -p prebuilds/linux-x64/engines
	for so in build/Release/engines/*.so; do strip --strip-unneeded -o prebuilds/linux-x64/engines/$$(basename $$so) $$so; done
	mkdir -p dist
	npm pack --pack-destination dist --loglevel=warn

# dist/tolvi-vscode-<version>-<target>.vsix for linux-x64, linux-arm64 and
# win32-x64, and -universal.vsix with the WebAssembly build for every other
# system: the VS Code extension with the
# language server and the native module in it; installs a Node 24 and vsce
# into build-editor/ when missing.
vsix: build cross
	editors/vscode/scripts/vsix.sh linux-x64 linux-arm64 win32-x64 universal

# The extension in a real VS Code workbench (code-server, driven in
# chromium); installs them when missing (minutes, about 1.1 GB). Not part of
# `make test`.
test-editor: vsix
	editors/vscode/scripts/tools.sh editor
	nice node --test editors/vscode/test/editor.test.js

clean:
	rm -rf build build-memory build-bench build-fuzz build-editor prebuilds dist \
	  editors/vscode/dist editors/vscode/server
