#!/usr/bin/env bash
# Walks the real program through a first day's use in a temporary folder: mine, pay, write, and sync a second node.
# usage: tools/tour.sh PATH_TO_KOV
set -euo pipefail
program=$(realpath "$1")
folder=$(mktemp -d)
listener=
trap '[[ -z $listener ]] || { kill "$listener"; wait "$listener"; } 2>/dev/null || true; rm -rf "$folder"' EXIT
cd "$folder"
unset "${!KOV_@}"

kov() { "$program" "$@"; }
say() { printf '\n# %s\n' "$*"; }

# Shows a command line and its output, without the thousands of digits that an address has.
step() {
    printf '\n$ %s\n' "$1"
    eval "$1" 2>&1 | tee output | sed -uE 's/(KOV[0-9a-fA-F]{16})[0-9a-fA-F]{16,}/\1.../g'
}

expect() {
    grep -qF -- "$1" output && return
    echo "The tour expected to see: $1" >&2
    exit 1
}

is_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

say "Everything happens in $folder, which is removed at the end. The tour takes two minutes, nearly all of it waiting."
printf '\n$ export KOV_WALLET_PASS=pw\n'
export KOV_WALLET_PASS=pw
step 'kov init'

say "Two wallets. Alice's receives what this machine mines. With real coins you would now copy the words onto paper."
step 'kov miner new-wallet --wallet alice'
step 'kov --wallet bob wallet new'

say "The first block pays five coins. Amounts are in base units, 100,000,000 to a coin."
step 'kov miner run --blocks 1'
expect 'payout_balance=500000000'

say "Alice pays Bob. The spend is proved here and waits for a block, which will show neither them nor the amount."
step 'kov --wallet alice wallet send --to "$(kov --wallet bob wallet address)" --value 1000000'

say "Blocks are a minute apart: after finding its work, the miner waits until the next one is due."
step 'kov miner run --blocks 1'
step 'kov --wallet bob wallet balance'
expect '"balance":1000000'

say "Alice writes to Bob. A text travels in a block of its own, so this waits a minute too."
step 'kov --wallet alice wallet text --to "$(kov --wallet bob wallet address)" --text "Hello, Bob"'
step 'kov --wallet bob wallet inbox'
expect 'Hello, Bob'

say "This node listens, on this computer only, and a second one fetches the chain from it and checks every block."
while port=$((20000 + RANDOM % 10000)) && is_listening "$port"; do :; done
printf '\n$ kov net-serve --addr 127.0.0.1:%s &\n' "$port"
"$program" net-serve --addr "127.0.0.1:$port" >listener.log 2>&1 &
listener=$!
until is_listening "$port"; do
    kill -0 "$listener" || { cat listener.log >&2 && exit 1; }
    sleep 0.1
done
step "kov --data second net-sync --peer 127.0.0.1:$port"
step 'kov net-public'
first_tip=$(<output)
step 'kov --data second net-public'
expect "$first_tip"

say "Both nodes are at the same tip. docs/guide.md goes on from here."
