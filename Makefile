# Front door: `make` builds build/fbrenew, `make test` builds and runs every
# test through ctest.
SHELL := /bin/bash
BUILD ?= build
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test demo clean

DEMO = $(BUILD)/demo

all: build

$(BUILD)/CMakeCache.txt:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The main job on a copy of the shipped example: the nodelist entry is
# replaced as each new nodelist arrives. Status 1 means the list was written.
demo: build
	@mkdir -p $(DEMO)
	@cp examples/files.bbs $(DEMO)/files.bbs
	@echo "== before: $(DEMO)/files.bbs"
	@cat $(DEMO)/files.bbs | tr -d '\r'
	@echo "== $(BUILD)/fbrenew $(DEMO)/files.bbs nodelist.001 nodelist.008 Nodelist for day 8"
	@$(BUILD)/fbrenew $(DEMO)/files.bbs nodelist.001 nodelist.008 Nodelist for day 8 | tr -d '\r'; \
	  status=$${PIPESTATUS[0]}; echo "== exit status $$status"; [ $$status -le 1 ]
	@echo "== after:"
	@cat $(DEMO)/files.bbs | tr -d '\r'; echo

clean:
	rm -rf $(BUILD)
