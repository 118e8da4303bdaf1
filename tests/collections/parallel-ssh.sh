#!/usr/bin/env bash
# The GNU parallel recipe (examples/parallel-ssh.sh) run for real: two
# "nodes" are two sshd instances that this script starts on 127.0.0.1 (its
# own host keys and authorized key in the work folder, ports of its own) and
# stops at the end. The list goes into one shared folder with one shared
# report; the checks are those of the three-shares test.
#
# Usage: parallel-ssh.sh AUDIOCONV SOURCE_DIR WORK_DIR
AUDIOCONV=$1 SOURCE=$2 WORK=$3
source "$SOURCE/tests/collections/common.sh"
cd "$WORK"

sshd=/usr/sbin/sshd
for tool in "$sshd" ssh ssh-keygen parallel python3 sox; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

keys=$WORK/ssh
pids=()
stop_nodes() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_nodes EXIT

rm -rf "$keys"
mkdir -m 700 "$keys"
ssh-keygen -q -t ed25519 -N '' -f "$keys/host_key" -C node
ssh-keygen -q -t ed25519 -N '' -f "$keys/client_key" -C client
cp "$keys/client_key.pub" "$keys/authorized_keys"
# sshd running as root wants its privilege separation folder.
if [[ $(id -u) == 0 && ! -d /run/sshd ]]; then
  mkdir -p -m 755 /run/sshd || skip "cannot make /run/sshd for sshd"
fi

# Starts an sshd on 127.0.0.1 at a free port; sets `port`.
start_node() {
  local name=$1 attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 20000))
    cat >"$keys/$name.conf" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $keys/host_key
AuthorizedKeysFile $keys/authorized_keys
PidFile $keys/$name.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
CONF
    "$sshd" -D -e -f "$keys/$name.conf" 2>>"$keys/$name.log" &
    local pid=$!
    local waited
    for waited in $(seq 50); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if ssh -F "$keys/ssh_config" -o Port="$port" -o HostKeyAlias=node 127.0.0.1 true \
        2>/dev/null; then
        pids+=("$pid")
        return 0
      fi
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cat "$keys/$name.log" >&2
  skip "sshd could not be started on 127.0.0.1"
}

cat >"$keys/ssh_config" <<CONF
Host *
  HostName 127.0.0.1
  User $(id -un)
  IdentityFile $keys/client_key
  IdentitiesOnly yes
  BatchMode yes
  HostKeyAlias node
  UserKnownHostsFile $keys/known_hosts
  StrictHostKeyChecking yes
  GlobalKnownHostsFile /dev/null
  ConnectTimeout 10
CONF
echo "node $(cat "$keys/host_key.pub")" >"$keys/known_hosts"
start_node node1
port1=$port
start_node node2
port2=$port
# The node names the login file uses, each with its own port.
cat >"$keys/ssh_config.full" <<CONF
Host node1
  Port $port1
Host node2
  Port $port2
CONF
cat "$keys/ssh_config" >>"$keys/ssh_config.full"
mv "$keys/ssh_config.full" "$keys/ssh_config"
printf 'node1\nnode2\n' >nodes.txt
for node in node1 node2; do
  [[ $(ssh -F "$keys/ssh_config" "$node" hostname) == $(hostname) ]] ||
    fail "cannot log in to $node"
done

make_collection
# From here on a login in a node's log is one of the recipe's.
for node in node1 node2; do : >"$keys/$node.log"; done
export AUDIOCONV PARALLEL_SSH="ssh -F $keys/ssh_config"
"$SOURCE/examples/parallel-ssh.sh" nodes.txt list.txt out --keep-folders src --ext mp3 -j 1 ||
  fail "the recipe failed"
# Both nodes took part: each sshd saw a login of the recipe.
for node in node1 node2; do
  grep -q "Accepted publickey" "$keys/$node.log" || fail "$node was not used"
done
mv out/report.jsonl reports/parallel.jsonl
check_collection out reports/parallel.jsonl
# Run again: every input is skipped now.
"$SOURCE/examples/parallel-ssh.sh" nodes.txt list.txt out --keep-folders src --ext mp3 -j 1 ||
  fail "the rerun failed"
[[ $(grep -c '"status":"skipped"' out/report.jsonl) == 9 ]] || fail "the rerun converted again"
echo "PASS: GNU parallel over ssh to two nodes"
