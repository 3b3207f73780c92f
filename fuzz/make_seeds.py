#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target under fuzz/corpus/<target>/.

Each seed is a small file a reader must accept or refuse in a known way: valid
files, the edge cases of each format and the network files the reader refuses.
Run from anywhere; the files are rewritten in place and are kept in git.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
KARATE = ROOT / "examples" / "karate"


def chain(count):
    """A path 1 - 2 - ... - count in the network format, both directions."""
    lines = []
    for v in range(1, count + 1):
        if v > 1:
            lines.append(f"{v}\t{v - 1}")
        if v < count:
            lines.append(f"{v}\t{v + 1}")
    return "\n".join(lines) + "\n"


NETWORK = {
    # accepted
    "path": "1\t2\n2\t1\n2\t3\n3\t2\n",
    "path_no_final_line_feed": "1\t2\n2\t1\n2\t3\n3\t2",
    "crlf": "1\t2\r\n2\t1\r\n2\t3\r\n3\t2\r\n",
    "blank_lines_at_end": "1\t2\n2\t1\n\n  \n\r\n\t\n",
    "self_loop": "1\t2\n2\t1\n3\t3\n",
    "repeated_pair": "1\t2\n1\t2\n2\t1\n",
    "weight_after_second_tab": "1\t2\t0.5\n2\t1\t7\n",
    "signs_and_spaces": " +1\t 2x\n2\t1\n",
    "single_self_loop": "1\t1\n",
    "nine_characters": "1\t2\n2\t1234\n" + "".join(f"{v}\t2\n" for v in range(3, 1235)),
    # Long lines within the 1024 bytes the fuzzer's inputs are cut to.
    "leading_zeros_long_line": "1\t" + "0" * 1000 + "2\n2\t1\n",
    "long_weight_tail": "1\t2\t" + "9" * 1000 + "\n2\t1\n",
    "weighted_path": "1\t2\t2.5\n2\t1\t2.5\n2\t3\t1e-3\r\n3\t2\t 7 \n",
    "bad_weights": "1\t2\t0\n2\t1\tnan\n",
    "chain_300": chain(300),
    # refused
    "empty": "",
    "only_blank_lines": "\n \n\r\n",
    "tabless_line": "1\t2\n2 1\n",
    "blank_line_inside": "1\t2\n\n2\t1\n",
    "node_zero": "0\t1\n1\t1\n",
    "negative_node": "-1\t1\n",
    "node_comes_back": "1\t2\n2\t1\n1\t3\n3\t1\n",
    "node_skipped": "1\t3\n3\t1\n",
    "first_node_not_one": "2\t1\n",
    "neighbour_out_of_range": "1\t2\n2\t3\n",
    "neighbour_zero": "1\t0\n",
    "only_line_points_outside": "1\t2\n",
    "neighbour_beyond_32_bits": "1\t4294967297\n",
    "node_beyond_32_bits": "4294967296\t1\n",
    "node_beyond_64_bits": "1\t1\n99999999999999999999999\t1\n",
    "node_field_without_number": "x\t1\n",
    "neighbour_field_without_number": "1\t\n",
    "sign_without_digits": "1\t-\n",
    "carriage_return_alone": "1\t1\r2\t1\r",
    "binary": "\x00\x01\x02\t\xff\xfe\n\x7f\t\x80",
    "long_line_without_tab": "1" * 12000 + "\n",
}

REFERENCE = {
    "two_records": "any header text\n3 7 0.512 0.288 12\n4 7 0.497 0.301 11\n",
    "no_final_line_feed": "any header text\n3 7 0.512 0.288 12\n4 7 0.497 0.301 11",
    "sixth_number_skipped": "h\n1 2 0.5 0.25 3 99 100\n4 5 0.125 0.75 6\n",
    "header_like_a_record": "1 2 0.5 0.5 3\n4 5 0.25 0.75 6\n",
    "header_only": "first second\n",
    "header_without_line_feed": "first second",
    "empty": "",
    "record_over_lines": "h\n1\n2\n0.5\n0.25\n3 rest\n7 8 0.1 0.2 9\n",
    "letters_in_record": "h\n3 7 abc 0.2 1\n4 7 0.5 0.3 11\n",
    "crlf": "h\r\n1 2 0.5 0.25 3\r\n4 5 0.125 0.75 6\r\n",
    "special_reals": "h\n1 2 0x1p-3 inf 4\n1 2 nan -inf 5\n1 2 1e308 -1e-320 6\n",
    "integers_beyond_32_bits": "h\n99999999999 1 0.5 0.5 1\n-4294967296 2 0.5 0.5 2\n",
    "sign_without_digits": "h\n- 1 0.5 0.5 1\n1 2 + 0.5 1\n1 2 0.5 0.5 -\n",
    "exponent_without_digits": "h\n1 2 1e 0.5 1\n1 2 1e+ 0.5 1\n",
    "long_lines": "x" * 3000 + "\n1 2 0.5 0.25 3 " + "y" * 3000 + "\n4 5 0.5 0.5 6\n",
    "blank_lines": "h\n\n\n1 2 0.5 0.25 3\n\n",
    "binary": "\x00\x01h\n1 2 \x00 0.5 3\n\xff\xfe 1 2 0.5 0.5 1\n",
}

GROUND_TRUTH = {
    "two_labels": "1\t2\n2\t1\n3\t2\n",
    "labels_sorted_numerically": "1\t10\n2\t-3\n3\t0\n",
    "crlf": "1\t1\r\n2\t1\r\n3\t2\r\n",
    "comment_after_tab": "1\t1\tfirst\n2\t2 second\n",
    "blank_lines_inside": "1\t1\n\n  \n2\t2\n\r\n",
    "tabless_line": "1\t1\n2 2\n3\t2\n",
    "labels_beyond_32_bits": "1\t4294967296\n2\t-4294967296\n3\t99999999999999999999999\n",
    "negative_and_zero_nodes": "-5\t1\n0\t1\n-2147483648\t2\n",
    "node_listed_twice": "1\t1\n1\t2\n1\t1\n",
    "fields_without_numbers": "x\ty\n\t\n",
    "empty": "",
    "no_final_line_feed": "1\t1\n2\t2",
    "long_line": "1\t" + "0" * 12000 + "7\n2\t7\n",
    "binary": "\x00\t\x01\n\xff\xfe\t\x80\n",
}


def run_input(arguments, network, reference, seed=None, options=None, threads=None):
    """Thirteen arguments, the two file contents, perhaps a seed, options put before
    the arguments and a COMMPARE_THREADS text, joined by NUL."""
    pieces = list(arguments) + [network, reference]
    if seed is not None or options is not None or threads is not None:
        pieces.append(seed if seed is not None else "1")
    if options is not None or threads is not None:
        pieces.append(options or "")
    if threads is not None:
        pieces.append(threads)
    return "\x00".join(pieces)


def args(**changes):
    names = ["exit", "archive", "population", "generations", "cross", "mutation",
             "network", "reference", "measure", "selection", "networks", "first", "second"]
    values = dict(zip(names, ["1", "10", "20", "5", "0.8", "0.2", "net.txt", "ref.txt",
                              "0", "2", "1", "8", "1"]))
    values.update(changes)
    return [values[n] for n in names]


PATH = NETWORK["path"]
REF = REFERENCE["two_records"]
RUN = {
    "valid_time_seed": run_input(args(), PATH, REF),
    "valid_fixed_seed": run_input(args(), PATH, REF, "42"),
    "karate": run_input(args(first="16", second="17"), (KARATE / "karate.txt").read_text(),
                        (KARATE / "reference.txt").read_text(), "7"),
    "wrong_network_count": run_input(args(networks="2"), PATH, REF, "1"),
    "objectives_with_zero_and_minus": run_input(args(first="08", second="-2"), PATH, REF, "1"),
    "archive_zero_refused": run_input(args(archive="0"), PATH, REF, "1"),
    "archive_negative_no_limit": run_input(args(archive="-1"), PATH, REF, "1"),
    "population_one_crossing_refused": run_input(args(population="1"), PATH, REF, "1"),
    "population_one_mutation_only": run_input(args(population="1", cross="0", mutation="1"),
                                              PATH, REF, "1"),
    "numbers_beyond_32_bits": run_input(args(exit="4294967296", generations="-4294967296",
                                             first=" 7x", second="abc"), PATH, REF, "1"),
    "reals_unusual": run_input(args(cross="nan", mutation="1e400"), PATH, REF, "1"),
    "reals_hex_and_inf": run_input(args(cross="0x1p-2", mutation="-inf"), PATH, REF, "1"),
    "empty_arguments": run_input([""] * 13, PATH, REF, "1"),
    "non_ascii_arguments": run_input(args(exit="\u00e9\u00e8", network="r\u00e9seau"),
                                     PATH, REF, "1"),
    "reference_missing": run_input(args(reference="?ref"), PATH, REF, "1"),
    "reference_is_folder": run_input(args(reference="/"), PATH, REF, "1"),
    "network_missing": run_input(args(network="?net"), PATH, REF, "1"),
    "network_is_folder": run_input(args(network="/"), PATH, REF, "1"),
    "network_refused": run_input(args(), NETWORK["node_comes_back"], REF, "1"),
    "network_empty": run_input(args(), "", REF, "1"),
    "reference_empty": run_input(args(), PATH, "", "1"),
    "seed_out_of_range": run_input(args(), PATH, REF, "4294967296"),
    "seed_largest": run_input(args(), PATH, REF, "4294967295"),
    "seed_not_a_number": run_input(args(), PATH, REF, " 12"),
    "seed_empty": run_input(args(), PATH, REF, ""),
    "options_weighted_strict_guided": run_input(
        args(), "1\t2\t0.5\n2\t1\t0.5\n2\t3\t2\n3\t2\t2\n", REF, "1",
        "--weights --strict --threads 2 --search guided"),
    "options_inline_values": run_input(args(first="16", second="17"), PATH, REF, "1",
                                       "--threads=3 --select=stable --converge=4 --quiet"),
    "options_weights_objective_9": run_input(args(first="9", second="1"),
                                             "1\t2\t1.5\n2\t1\t1.5\n", REF, "1", "--weights"),
    "options_strict_with_warning": run_input(args(networks="2"), PATH, REF, "1", "--strict"),
    "options_truth_and_end": run_input(args(measure="0"), PATH, REF, "1",
                                       "--truth community.txt --"),
    "options_refused": run_input(args(), PATH, REF, "1", "--threads=0"),
    "options_unknown": run_input(args(), PATH, REF, "1", "--fast"),
    "options_value_missing": run_input(args(), PATH, REF, "1", "--search"),
    "options_flag_with_value": run_input(args(), PATH, REF, "1", "--weights=1"),
    "options_help": run_input(args(), PATH, REF, "1", "--help"),
    "options_take_an_argument": run_input(args(), PATH, REF, "1", "x --truth"),
    "threads_variable": run_input(args(), PATH, REF, "1", "", "2"),
    "threads_variable_refused": run_input(args(), PATH, REF, "1", "", "\r96"),
    "threads_variable_beyond_limit": run_input(args(), PATH, REF, "1", "", "1025"),
}

TARGETS = {
    "fuzz_network_reader": NETWORK,
    "fuzz_reference_file": REFERENCE,
    "fuzz_ground_truth": GROUND_TRUTH,
    "fuzz_run_construction": RUN,
}


def main():
    for target, seeds in TARGETS.items():
        folder = HERE / "corpus" / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, text in seeds.items():
            data = text.encode("latin-1") if target != "fuzz_run_construction" else \
                text.encode("utf-8")
            (folder / name).write_bytes(data)
    # The example data of the project, as the readers see it in a real run.
    shutil.copy(KARATE / "karate.txt", HERE / "corpus" / "fuzz_network_reader" / "karate")
    shutil.copy(KARATE / "reference.txt", HERE / "corpus" / "fuzz_reference_file" / "karate")
    shutil.copy(KARATE / "community.txt", HERE / "corpus" / "fuzz_ground_truth" / "karate")


if __name__ == "__main__":
    main()
