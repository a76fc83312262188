# Two test hosts of a run's own: network namespaces joined by a veth pair, a 10.x address
# inside each alone. Sourced by the system tests that put the real programs apart; root only.

netns_pair=()

# netns_pair_make HOST_NS CLIENT_NS LINK HOST_ADDRESS CLIENT_ADDRESS (addresses in one /24;
# LINK at most 14 characters). Returns 1 when no namespace can be made here (the caller
# skips), 2 when one was made but the rest failed (the caller fails), 0 with both up.
netns_pair_make() {
  local host_ns=$1 client_ns=$2 link=$3 host_address=$4 client_address=$5 ns
  ip netns add "$host_ns" 2>/dev/null || return 1
  netns_pair=("$host_ns")
  ip netns add "$client_ns" || return 2
  netns_pair+=("$client_ns")
  ip link add "${link}h" netns "$host_ns" type veth peer name "${link}c" netns "$client_ns" ||
    return 2
  ip -n "$host_ns" addr add "$host_address/24" broadcast + dev "${link}h" || return 2
  ip -n "$client_ns" addr add "$client_address/24" broadcast + dev "${link}c" || return 2
  for ns in "$host_ns" "$client_ns"; do ip -n "$ns" link set lo up || return 2; done
  ip -n "$host_ns" link set "${link}h" up && ip -n "$client_ns" link set "${link}c" up
}

# Removes what netns_pair_make made (the veth pair goes with its namespaces).
netns_pair_remove() {
  local ns
  for ns in "${netns_pair[@]}"; do ip netns delete "$ns" 2>/dev/null; done
  netns_pair=()
}
