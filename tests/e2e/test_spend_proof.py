import re

import pytest
import reference_circuit
import reference_verifier
from harness import ROOT

STORED_PROOF = ROOT / "tests/data/spend/sample.proof"


@pytest.mark.wine
def test_prove_bench_prints_a_line_for_each_round_and_touches_no_folder(kov):
    rounds = "".join(rf"KOS3 round {number} prove_ms=\d+ verify_ms=\d+\n" for number in (1, 2))
    assert re.fullmatch(rf"KOS3 spend bench\n{rounds}KOS3 spend bench ok\.\n", kov.run("prove-bench", "--rounds", 2).out)
    assert kov.run("prove-bench", "--rounds", 0).out == "KOS3 spend bench\nKOS3 spend bench ok.\n"
    assert kov.run("prove-bench").out.count("KOS3 round") == 1
    assert not kov.data.exists()


def test_a_checker_and_a_circuit_that_share_no_code_accept_the_stored_proof():
    proof, zeta = reference_verifier.verify(STORED_PROOF.read_bytes(), rounds=(0, 17, 37))
    assert proof.public_inputs[16:] == [1, 1000]
    columns = reference_circuit.fixed_columns(reference_circuit.spend_layout())
    assert reference_circuit.evaluate(columns, zeta) == proof.constants + proof.sigmas


def test_that_checker_refuses_another_day():
    proof = bytearray(STORED_PROOF.read_bytes())
    proof[-16] = 2
    with pytest.raises(AssertionError, match="identity"):
        reference_verifier.verify(bytes(proof))
