# The test of a formatter that was not found when the build was configured.
message(FATAL_ERROR "${TOOL} was not found when the build was configured: install ${PACKAGE} "
                    "(bash scripts/install-deps.sh --dev) and configure the build again")
