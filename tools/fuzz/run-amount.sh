# Sourced by the fuzz scripts: how much one run does. With FUZZ_RUNS=N the run executes N
# inputs from seed 1 (FUZZ_SEED names another) on a fresh copy of the seed corpus, with
# addresses not randomized and no rereading of the corpus on a clock: the same work every
# time, as the CI smoke run needs. Otherwise it fuzzes for $seconds from seed 1 (FUZZ_SEED
# names another; FUZZ_SEED=0 a fresh one each run), so that a gate run on unchanged code
# finds what the last one found, not whatever a new seed reaches.
# Needs $out (the build folder); sets corpus (the folder the run starts from and adds to),
# amount (the fuzzer's options) and launch (what the fuzzer runs under).
corpus="$out/corpus"
launch=()
if [ -n "${FUZZ_RUNS:-}" ]; then
  # What earlier runs added to the corpus stays out.
  corpus="$out/corpus-fixed"
  rm -rf "$corpus"
  amount=(-seed="${FUZZ_SEED:-1}" -runs="$FUZZ_RUNS" -reload=0)
  # The comparisons the fuzzer learns from hold addresses.
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    launch=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: addresses stay randomized here (setarch -R failed): runs may differ" >&2
  fi
else
  amount=(-max_total_time="$seconds" -seed="${FUZZ_SEED:-1}")
fi
mkdir -p "$corpus"
