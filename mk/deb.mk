# `make deb`: the Debian package, built by CPack from a release build of the
# program alone (no tests) in $(DEB_BUILD): $(DEB_BUILD)/tessaly_<version>_<arch>.deb
# holds the binary, the manual page, the bash and zsh completions, the guide
# and the examples. Install it with `apt install ./$(DEB_BUILD)/tessaly_*.deb`.
DEB_BUILD ?= build-deb

.PHONY: deb
deb: deps
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && rm -f tessaly_*.deb && cpack -G DEB
	@ls -1 $(DEB_BUILD)/tessaly_*.deb
