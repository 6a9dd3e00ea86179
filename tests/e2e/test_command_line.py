"""What every command shares: help, usage errors and the check of the network's name."""

import subprocess

import pytest


@pytest.mark.wine
def test_help_is_output_when_asked_for_and_an_error_otherwise(kov):
    asked = kov.run("--help", env={"KOV_APP_PASS": "hunter2"})
    assert asked.out.startswith("KOV node CLI\n") and asked.err == ""
    assert "KOV_APP_PASS" in asked.out and "hunter2" not in asked.out

    bare = subprocess.run(kov.program, capture_output=True, env=kov.environment())
    assert (bare.returncode, bare.stdout, bare.stderr) == (2, b"", asked.raw)
    assert kov.run("vault", status=2).err == kov.run("help", "vault").out
    for command, flag, default in [("mode hodl", "--armed", "true"), ("wallet send", "--all", "false")]:
        rows = kov.run(*command.split(), "--help").out.splitlines()
        assert any(row.split()[0] == flag and row.endswith(f"[default: {default}]") for row in rows if row.strip())


def test_a_wrong_command_line_or_network_touches_nothing(kov):
    for arguments in (["--version"], ["vault", "get"], ["vault", "get", "a", "--data", "elsewhere"]):
        refused = kov.run(*arguments, status=2)
        assert refused.out == "" and refused.err.startswith("error: ")
    for command in (["app-lock", "status"], ["vault", "get", "a"]):
        assert kov.error(*command, "--net", "mainnet") == "this binary has no mainnet. Use lab or testnet."
    assert list(kov.data.parent.iterdir()) == []
