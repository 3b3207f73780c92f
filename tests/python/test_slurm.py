"""The sweep on a real Slurm through workflow/profiles/slurm.

The tests start a single-node Slurm of their own (tests/python/local_slurm.py)
and run small sweeps through the profile: the tiny sweep, whose rows must be
those of the same sweep run locally, then a bundle cancelled with scancel, a
run that fails, and a run that outlives its time limit. They need root (to
start munged, slurmctld and slurmd) and the Debian packages slurm-wlm and
munge, and skip themselves otherwise.
"""

import csv
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import time

import pytest

from conftest import commpare_binary, load_sweep

import local_slurm

ROOT = pathlib.Path(__file__).resolve().parents[2]
WORKFLOW = ROOT / "workflow"
PROFILE = WORKFLOW / "profiles" / "slurm"
ACCOUNT = "commpare-tests"
TIMEOUT = 300


sweep = load_sweep()


def snakemake_command():
    for candidate in ("/usr/bin/snakemake", shutil.which("snakemake")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    pytest.skip("snakemake is not installed (apt-get install snakemake)")


def tiny_config(results, **changes):
    """workflow/tiny.yaml with absolute paths, results in the given folder, and changes."""
    yaml = pytest.importorskip("yaml", reason="python3-yaml (a dependency of snakemake) is missing")
    config = yaml.safe_load((WORKFLOW / "tiny.yaml").read_text())
    config["results"] = str(results)
    for entry in config["networks"].values():
        for key in ("network", "communities"):
            if key in entry:
                entry[key] = str(ROOT / entry[key])
    config.update(changes)
    return config


def karate_config(results, repetitions, generations, **changes):
    """The karate club alone, one pair; reference fronts quick whatever the run's generations.
    The design search runs every generation, so a run takes as long as its generations ask."""
    karate = tiny_config(results)["networks"]["karate"]
    parameters = dict(tiny_config(results)["parameters"], generation_count=generations)
    return tiny_config(results, **{"search": "design", **changes}, networks={"karate": karate},
                       pairs=["8_9"], repetitions=repetitions, parameters=parameters,
                       reference={"randomisations": 1, "parameters": {"generation_count": 10}})


class Cluster:
    """The started Slurm, and sweeps run through the profile on it."""

    def __init__(self, slurm, binary, snakemake):
        self.slurm = slurm
        self.binary = binary
        self.snakemake = snakemake

    def environment(self, partition=local_slurm.PARTITION):
        env = self.slurm.environment()
        # The site settings, from the environment only: the profile names none.
        env.update(SBATCH_PARTITION=partition, SBATCH_ACCOUNT=ACCOUNT,
                   COMMPARE=str(self.binary))
        return env

    def command(self, folder, config, *extra, profile=True):
        folder = pathlib.Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        config_path = folder / "config.yaml"
        config_path.write_text(json.dumps(config, indent=1))  # JSON is YAML too
        command = [self.snakemake, "--snakefile", str(WORKFLOW / "Snakefile"),
                   "--configfile", str(config_path), "--directory", str(folder)]
        command += ["--profile", str(PROFILE)] if profile else ["--cores", "2"]
        return command + list(extra)

    def run(self, folder, config, *extra, profile=True, partition=local_slurm.PARTITION):
        return subprocess.run(self.command(folder, config, *extra, profile=profile),
                              capture_output=True, text=True, env=self.environment(partition),
                              timeout=TIMEOUT)

    def start(self, folder, config, *extra, profile=True):
        log = open(pathlib.Path(folder) / "snakemake.log", "w+")
        process = subprocess.Popen(self.command(folder, config, *extra, profile=profile),
                                   stdout=log, stderr=subprocess.STDOUT, text=True,
                                   env=self.environment())
        return process, log

    def jobs_of(self, folder):
        """scontrol's fields of every job the sweep in this folder submitted."""
        jobs = [self.slurm.job(job_id) for job_id in self.slurm.jobs()]
        return [job for job in jobs if job.get("WorkDir") == str(folder)]


def tables(results):
    """The sweep's targets short of the figures (drawn and tested in test_workflow.py)."""
    return [str(pathlib.Path(results) / "runs.csv"), str(pathlib.Path(results) / "pairs.csv")]


def finish(process, log):
    try:
        process.wait(timeout=TIMEOUT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.seek(0)
        output = log.read()
        log.close()
    return output


def submitted_ids(output):
    return [int(i) for i in re.findall(r"^Submitted (?:group )?job \S+ with external jobid '(\d+)'",
                                      output, re.M)]


def run_files(results, net, first, second, rep):
    return [pathlib.Path(path) for path in (
        sweep.run_json(str(results), net, first, second, rep),
        sweep.run_json(str(results), net, first, second, rep)[:-len("json")] + "txt")]


def rows(path, drop=()):
    with open(path, newline="") as stream:
        return [{k: v for k, v in row.items() if k not in drop} for row in csv.DictReader(stream)]


def processes_of(folder):
    """Ids of the processes whose command line names the folder (a sweep's jobs and runs)."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as stream:
                text = stream.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if str(folder) in text and entry.isdigit() and int(entry) != os.getpid():
            found.append(int(entry))
    return found


def wait_until(condition, what, timeout=120, process=None):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the sweep ended (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.2)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    reason = local_slurm.missing_reason()
    if reason:
        pytest.skip(f"no local Slurm: {reason}")
    binary = commpare_binary()
    snakemake = snakemake_command()
    slurm = local_slurm.LocalSlurm(tmp_path_factory.mktemp("slurm"))
    slurm.start()
    try:
        yield Cluster(slurm, binary, snakemake)
    finally:
        slurm.stop()


@pytest.fixture(scope="module")
def timed_sweep(cluster, tmp_path_factory):
    """A run far longer than its one-minute limit, started early: it takes a minute or more.

    Its reference front is built locally first, so the one Slurm job holds
    the run alone and asks for exactly the run's minute.
    """
    folder = tmp_path_factory.mktemp("timed")
    config = karate_config(folder / "results", repetitions=1, generations=50_000_000)
    reference = sweep.reference_file(str(folder / "results"), "karate", 8, 9)
    built = cluster.run(folder, config, reference, profile=False)
    assert built.returncode == 0, built.stderr[-3000:]
    process, log = cluster.start(folder, config, *tables(folder / "results"),
                                 "--set-resources", "run:runtime=1")
    yield folder, config, process, log
    if process.poll() is None:
        process.kill()
        process.wait()
    log.close()


@pytest.fixture(scope="module")
def tiny_sweeps(cluster, timed_sweep, tmp_path_factory):
    """The tiny sweep through Slurm, and the same sweep run locally."""
    through_slurm = tmp_path_factory.mktemp("through-slurm")
    locally = tmp_path_factory.mktemp("locally")
    # The local sweep runs while the Slurm one mostly waits for its jobs.
    local, local_log = cluster.start(locally, tiny_config(locally / "results"),
                                     *tables(locally / "results"), profile=False)
    # Three network-pair bundles to a job: runs of different pairs share a submission.
    slurm = cluster.run(through_slurm, tiny_config(through_slurm / "results"),
                        *tables(through_slurm / "results"), "--group-components", "sweep=3")
    local_output = finish(local, local_log)
    assert slurm.returncode == 0, slurm.stderr[-4000:]
    assert local.returncode == 0, local_output[-4000:]
    return through_slurm, slurm, locally


def test_tiny_sweep_through_sbatch_writes_the_rows_of_the_local_sweep(tiny_sweeps):
    through_slurm, _, locally = tiny_sweeps
    # Seeds, NMI, Q, distances, front sizes: everything but the time taken.
    slurm_rows = rows(through_slurm / "results" / "runs.csv", drop=("elapsed_ms",))
    local_rows = rows(locally / "results" / "runs.csv", drop=("elapsed_ms",))
    assert len(slurm_rows) == 12
    assert slurm_rows == local_rows
    assert (through_slurm / "results" / "pairs.csv").read_text() == (
        locally / "results" / "pairs.csv").read_text()


def test_every_job_went_through_sbatch_with_the_site_settings_and_fits_one_small_node(
        cluster, tiny_sweeps):
    through_slurm, result, _ = tiny_sweeps
    ids = submitted_ids(result.stderr)
    jobs = {int(job["JobId"]): job for job in cluster.jobs_of(through_slurm)}
    assert ids and sorted(ids) == sorted(jobs)
    plan = sweep.Plan(tiny_config(through_slurm / "results"), base=str(through_slurm),
                      environ={"COMMPARE": str(cluster.binary)})
    bundles = [job for job in jobs.values() if job["JobName"] == "commpare-sweep"]
    # Six network-pair bundles (a reference front and two repetitions each), three to a job.
    assert len(plan.networks) * len(plan.pairs) == 6
    assert len(bundles) == 2
    for job_id, job in jobs.items():
        assert job["JobState"] == "COMPLETED", job
        assert (job["Partition"], job["Account"]) == (local_slurm.PARTITION, ACCOUNT)
        # The runs of a bundle go one after another: one CPU, one run's memory.
        assert job["NumCPUs"] == "1", job
        assert job["MinMemoryNode"] == "1000M", job
        assert int(job["MinMemoryNode"][:-1]) <= cluster.slurm.memory_mb
        log = through_slurm / "slurm-logs" / f"{job_id}.out"
        assert job["StdOut"] == str(log) and log.is_file()
    # 30 minutes for each of the nine steps it runs one after another.
    assert {job["TimeLimit"] for job in bundles} == {"04:30:00"}


def test_runs_sharing_a_bundle_kept_their_own_folders_and_seeds(tiny_sweeps):
    through_slurm, _, _ = tiny_sweeps
    results = through_slurm / "results"
    for row in rows(results / "runs.csv"):
        folder = pathlib.Path(sweep.run_folder(str(results), row["network"], row["first"],
                                               row["second"], row["repetition"]))
        assert not list(folder.glob("attempt.*"))
        assert sorted(p.name for p in folder.glob("network.txt_*")) == [
            f"network.txt_{row['pair']}_result.{suffix}" for suffix in ("json", "txt")]
        document = json.loads(folder.joinpath(f"network.txt_{row['pair']}_result.json").read_text())
        assert str(document["seed"]) == row["seed"]
        assert f"seed: {row['seed']}\n" in (folder / "stderr.txt").read_text()


def test_cancelled_bundle_keeps_its_finished_runs_and_a_rerun_runs_only_the_missing_ones(
        cluster, tmp_path):
    repetitions = 4
    config = karate_config(tmp_path / "results", repetitions=repetitions, generations=30_000)
    results = tmp_path / "results"
    done = lambda: [rep for rep in range(1, repetitions + 1)
                    if run_files(results, "karate", 8, 9, rep)[0].exists()]
    process, log = cluster.start(tmp_path, config, *tables(results))
    try:
        def running_bundle():
            running = [job for job in cluster.jobs_of(tmp_path)
                       if job["JobName"] == "commpare-sweep" and job["JobState"] == "RUNNING"]
            return running and done() and running[0]["JobId"]

        job_id = wait_until(running_bundle, "a bundle running with a finished run", 120, process)
        assert cluster.slurm.run("scancel", job_id).returncode == 0
    finally:
        output = finish(process, log)

    assert process.returncode != 0
    assert f"Slurm job {job_id} (commpare-sweep) was cancelled [CANCELLED]" in output
    # Nothing of the cancelled job runs on to write results later.
    wait_until(lambda: not processes_of(tmp_path), "the cancelled job's processes to end", 30)
    finished = done()
    missing = sorted(set(range(1, repetitions + 1)) - set(finished))
    assert finished and missing, (finished, output[-3000:])
    for rep in missing:
        assert not any(path.exists() for path in run_files(results, "karate", 8, 9, rep))
    stamps = {rep: run_files(results, "karate", 8, 9, rep)[0].stat().st_mtime_ns
              for rep in finished}
    # Results files cut short where a killed run was writing are not taken as done either.
    for path in run_files(results, "karate", 8, 9, missing[0]):
        path.write_text('{"seed": ')

    rerun = cluster.run(tmp_path, config, *tables(results))
    assert rerun.returncode == 0, rerun.stderr[-3000:]
    rerun_reps = sorted(int(rep) for rep in re.findall(
        r"^\s*wildcards: net=karate, first=8, second=9, rep=(\d+)$", rerun.stderr, re.M))
    assert rerun_reps == missing
    assert "rule reference_front" not in rerun.stderr
    for rep, stamp in stamps.items():
        assert run_files(results, "karate", 8, 9, rep)[0].stat().st_mtime_ns == stamp
    plan = sweep.Plan(config, environ={"COMMPARE": str(cluster.binary)})
    for rep in missing:
        document = json.loads(run_files(results, "karate", 8, 9, rep)[0].read_text())
        assert document["seed"] == plan.run_seed("karate", 8, 9, rep)
    assert len(rows(results / "runs.csv")) == repetitions


def test_interrupted_snakemake_cancels_its_jobs(cluster, tmp_path):
    config = karate_config(tmp_path / "results", repetitions=1, generations=5_000_000)
    process, log = cluster.start(tmp_path, config, *tables(tmp_path / "results"))
    try:
        running = lambda: [job for job in cluster.jobs_of(tmp_path)
                           if job["JobState"] == "RUNNING"]
        job_id = wait_until(running, "a running job", 120, process)[0]["JobId"]
        process.send_signal(signal.SIGINT)  # Ctrl-C
    finally:
        output = finish(process, log)
    assert process.returncode != 0
    ended = wait_until(lambda: cluster.slurm.job(job_id).get("JobState") == "CANCELLED"
                       and cluster.slurm.job(job_id), "the job to be cancelled", 60)
    assert ended["JobName"] == "commpare-sweep", output[-3000:]
    wait_until(lambda: not processes_of(tmp_path), "the cancelled job's processes to end", 30)
    assert not any(path.exists() for path in run_files(tmp_path / "results", "karate", 8, 9, 1))


def test_failing_run_is_named_and_the_other_networks_runs_finish(cluster, tmp_path):
    # Read as a network by the reference front's randomisations (node 35 is
    # just a further node there), refused by commpare: node 35 is never listed.
    broken = tmp_path / "broken.txt"
    broken.write_text((ROOT / "examples" / "karate" / "karate.txt").read_text() + "34\t35\n")
    config = karate_config(tmp_path / "results", repetitions=2, generations=10)
    config["networks"]["broken"] = {"network": str(broken)}
    result = cluster.run(tmp_path, config, *tables(tmp_path / "results"))

    assert result.returncode != 0
    assert re.search(r"^Slurm job \d+ \(commpare-sweep\) failed \[FAILED\]: exit code 1:0, log ",
                     result.stderr, re.M), result.stderr[-3000:]
    assert re.search(r"sweep run failed: network broken, pair 8_9, repetition [12]: "
                     r"commpare exited with status 1: commpare: network.txt:\d+: "
                     r"neighbour 35 is outside the nodes 1 \.\. 34", result.stderr)
    # Each network and pair is a bundle of its own: the broken one stops only itself.
    bundles = [job for job in cluster.jobs_of(tmp_path) if job["JobName"] == "commpare-sweep"]
    assert sorted(job["JobState"] for job in bundles) == ["COMPLETED", "FAILED"]
    results = tmp_path / "results"
    for rep in (1, 2):
        assert all(path.is_file() for path in run_files(results, "karate", 8, 9, rep))
        assert not any(path.exists() for path in run_files(results, "broken", 8, 9, rep))
    assert not (results / "runs.csv").exists()


def test_job_asking_more_time_than_its_partition_allows_is_cancelled_not_left_pending(
        cluster, tmp_path):
    config = karate_config(tmp_path / "results", repetitions=1, generations=10)
    # A bundle of a reference front and a run asks for 2 x 30 minutes; the partition allows 5.
    refused = cluster.run(tmp_path, config, *tables(tmp_path / "results"),
                          partition=local_slurm.SHORT_PARTITION)
    assert refused.returncode != 0
    # slurmctld names the time limit as the reason, or, when it checks the
    # partition's node before that node has registered, its configuration; either
    # way the job can never start and must be cancelled and named.
    match = re.search(r"^Slurm job (\d+) \(commpare-sweep\) cannot start: it asks for more "
                      r"(time than its partition allows|CPUs or memory than a node of its "
                      r"partition has) \(Partition=short, NumCPUs=1, MinMemoryNode=1000M, "
                      r"TimeLimit=01:00:00\) \[PENDING, Partition(TimeLimit|Config)\]; "
                      r"cancelled$", refused.stderr, re.M)
    assert match, refused.stderr[-3000:]
    assert cluster.slurm.job(match.group(1))["JobState"] == "CANCELLED"
    assert not (tmp_path / "results" / "runs.csv").exists()


def test_run_beyond_its_time_limit_is_reported_as_such(cluster, timed_sweep):
    folder, _, process, log = timed_sweep
    output = finish(process, log)
    assert process.returncode != 0
    match = re.search(r"^Slurm job (\d+) \(commpare-sweep\) reached its time limit of "
                      r"00:01:00 \[TIMEOUT\]", output, re.M)
    assert match, output[-3000:]
    job_log = (folder / "slurm-logs" / f"{match.group(1)}.out").read_text()
    assert "DUE TO TIME LIMIT" in job_log
    results = folder / "results"
    assert not any(path.exists() for path in run_files(results, "karate", 8, 9, 1))
    assert not (results / "runs.csv").exists()


# The profile's status command against a stand-in scontrol and sacct: these
# run without Slurm (and without root).
JOB_LINE = ("JobId=7 JobName=commpare-sweep JobState={state} Reason=None ExitCode={exit} "
            "TimeLimit=00:01:00 StdOut={log}")
PENDING_LINE = ("JobId=7 JobName=commpare-sweep JobState=PENDING Reason={reason} "
                "Partition=short NumCPUs=12 MinMemoryNode=12000M TimeLimit=06:00:00")


@pytest.mark.parametrize("state, exit_code, answer, message", [
    ("PENDING", "0:0", "running", None),
    ("RUNNING", "0:0", "running", None),
    ("COMPLETING", "0:0", "running", None),
    ("COMPLETED", "0:0", "success", None),
    ("TIMEOUT", "0:0", "failed",
     "Slurm job 7 (commpare-sweep) reached its time limit of 00:01:00 [TIMEOUT]: log {log}"),
    ("CANCELLED", "0:15", "failed",
     "Slurm job 7 (commpare-sweep) was cancelled [CANCELLED]: exit code 0:15, log {log}"),
    ("OUT_OF_MEMORY", "0:125", "failed",
     "Slurm job 7 (commpare-sweep) ran out of memory [OUT_OF_MEMORY]: exit code 0:125, log {log}"),
    ("FAILED", "1:0", "failed",
     "Slurm job 7 (commpare-sweep) failed [FAILED]: exit code 1:0, log {log}"),
])
def test_status_command_maps_slurm_states_and_says_how_a_job_failed(
        tmp_path, state, exit_code, answer, message):
    log = tmp_path / "7.out"
    failed_run = ("sweep run failed: network x, pair 8_9, repetition 2: commpare exited with "
                  "status 1")
    log.write_text(f"rule run:\n{failed_run}\nother text\n")
    result = run_status(tmp_path, scontrol=f"echo '{JOB_LINE}'".format(
        state=state, exit=exit_code, log=log))
    assert (result.returncode, result.stdout) == (0, answer + "\n")
    # A failed job's headline, then the lines of its log that name failed runs.
    expected = "" if message is None else f"{message.format(log=log)}\n  {failed_run}\n"
    assert result.stderr == expected


@pytest.mark.parametrize("reason, answer, message", [
    ("Resources", "running", ""),
    ("Priority", "running", ""),
    ("PartitionConfig", "failed",
     "Slurm job 7 (commpare-sweep) cannot start: it asks for more CPUs or memory than a node "
     "of its partition has (Partition=short, NumCPUs=12, MinMemoryNode=12000M, "
     "TimeLimit=06:00:00) [PENDING, PartitionConfig]; cancelled\n"),
    ("PartitionTimeLimit", "failed",
     "Slurm job 7 (commpare-sweep) cannot start: it asks for more time than its partition "
     "allows (Partition=short, NumCPUs=12, MinMemoryNode=12000M, TimeLimit=06:00:00) "
     "[PENDING, PartitionTimeLimit]; cancelled\n"),
])
def test_status_command_cancels_a_job_that_can_never_start(tmp_path, reason, answer, message):
    cancelled = tmp_path / "cancelled"
    result = run_status(tmp_path, scontrol=f"echo '{PENDING_LINE.format(reason=reason)}'",
                        scancel=f'echo "$@" >> {cancelled}')
    assert (result.returncode, result.stdout, result.stderr) == (0, answer + "\n", message)
    assert (cancelled.read_text() if cancelled.exists() else "") == (
        "7\n" if answer == "failed" else "")


@pytest.mark.parametrize("scontrol, sacct, answer, message", [
    # A controller that does not answer: asked again later.
    ("echo 'slurm_load_jobs error: Socket timed out' >&2; exit 1", "exit 1", "running", ""),
    # Gone from the controller: the accounting database knows how it ended.
    ("echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1",
     "echo 'CANCELLED by 0'", "failed", "Slurm job 7 was cancelled [CANCELLED]\n"),
    ("echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1",
     "echo COMPLETED", "success", ""),
    ("echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1", "exit 1", "failed",
     "Slurm job 7 is unknown to scontrol and sacct: taken as failed\n"),
])
def test_status_command_without_the_job_in_the_controller(tmp_path, scontrol, sacct, answer,
                                                          message):
    result = run_status(tmp_path, scontrol=scontrol, sacct=sacct)
    assert (result.returncode, result.stdout, result.stderr) == (0, answer + "\n", message)


def run_status(folder, scontrol, sacct="exit 1", scancel="exit 1"):
    bin_folder = folder / "bin"
    bin_folder.mkdir()
    for name, body in (("scontrol", scontrol), ("sacct", sacct), ("scancel", scancel)):
        path = bin_folder / name
        path.write_text(f"#!/bin/sh\n{body}\n")
        path.chmod(0o755)
    env = dict(os.environ, PATH=f"{bin_folder}{os.pathsep}{os.environ.get('PATH', '')}")
    return subprocess.run(["/usr/bin/python3", str(PROFILE / "status.py"), "7;cluster"],
                          capture_output=True, text=True, env=env, timeout=60)
