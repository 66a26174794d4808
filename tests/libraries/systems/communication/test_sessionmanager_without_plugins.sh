#!/usr/bin/env bash
# tst_sessionmanager on a GStreamer that finds no plug-ins: the check of the video plug-ins cannot
# be made, and the suite must say so with a skip, never with a pass.
#   test_sessionmanager_without_plugins.sh <tst_sessionmanager>
set -uo pipefail
suite=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/gv-no-plugins.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins"
output=$(env -u GST_PLUGIN_PATH -u GST_PLUGIN_PATH_1_0 GST_PLUGIN_SYSTEM_PATH_1_0="$work/plugins" \
  GST_PLUGIN_SYSTEM_PATH="$work/plugins" GST_REGISTRY_1_0="$work/registry.bin" GST_REGISTRY="$work/registry.bin" \
  "$suite" videoPluginsWaitForASystem 2>&1)
status=$?
echo "$output"
if grep -q '^PASS   : TestSessionManager::videoPluginsWaitForASystem' <<<"$output"; then
  echo "FAIL: the check passed without the plug-in it checks" >&2
  exit 1
fi
if ! grep -q '^SKIP   : TestSessionManager::videoPluginsWaitForASystem' <<<"$output"; then
  echo "FAIL: no skip shown for the missing plug-in (exit status $status)" >&2
  exit 1
fi
exit 0
