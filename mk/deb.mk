# `make deb`: the Debian package, built by CPack from a release build:
# $(BUILD)/tessaly_<version>_<arch>.deb, holding the binary, the manual page,
# the bash and zsh completions, the guide and the examples. Install it with
# `apt install ./$(BUILD)/tessaly_*.deb`.
.PHONY: deb
deb: deps build
	cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/tessaly_*.deb
