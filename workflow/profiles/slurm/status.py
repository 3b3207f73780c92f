#!/usr/bin/env -S /usr/bin/python3
"""The profile's cluster status command: prints running, success or failed for one Slurm job.

Snakemake asks it about every submitted job until the job has ended. The
state comes from `scontrol show job` (slurmctld keeps ended jobs for
MinJobAge seconds), else from `sacct` (where accounting is on). When a job
has failed, one line on standard error says how (time limit reached,
cancelled, out of memory, exit code), followed by the lines of its log that
name the runs that failed. A job pending for a reason that only an
administrator can lift (it asks for more CPUs, memory or time than its
partition allows) is cancelled and reported as failed, rather than left
pending forever. A controller that does not answer is reported as running,
so that Snakemake asks again.
"""

import re
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED",
           "REQUEUE_FED", "REQUEUE_HOLD", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED",
           "RESV_DEL_HOLD"}
HOW = {
    "TIMEOUT": "reached its time limit",
    "CANCELLED": "was cancelled",
    "OUT_OF_MEMORY": "ran out of memory",
    "NODE_FAIL": "lost its node",
    "BOOT_FAIL": "could not boot its node",
    "PREEMPTED": "was preempted",
    "DEADLINE": "missed its deadline",
    "FAILED": "failed",
}
# Pending reasons under which Slurm never starts the job as submitted.
NEVER_STARTS = {
    "PartitionConfig": "asks for more CPUs or memory than a node of its partition has",
    "PartitionTimeLimit": "asks for more time than its partition allows",
    "PartitionNodeLimit": "asks for more nodes than its partition allows",
    "BadConstraints": "asks for node features that no node has",
    "QOSMaxWallDurationPerJobLimit": "asks for more time than its QOS allows",
    "AssocMaxWallDurationPerJobLimit": "asks for more time than its account allows",
    "QOSMaxCpuPerJobLimit": "asks for more CPUs than its QOS allows",
    "AssocMaxCpuPerJobLimit": "asks for more CPUs than its account allows",
}
# Lines of a job's log worth repeating: the runs that failed and Slurm's own notes.
LOG_LINE = re.compile(r"sweep run failed: |slurmstepd: error: \*\*\*|Error in rule ")


def command(*arguments):
    try:
        return subprocess.run(list(arguments), capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return subprocess.CompletedProcess(arguments, 1, "", str(error))


def scontrol_fields(job_id):
    """The job's fields, {} when slurmctld does not know it, None when it does not answer."""
    result = command("scontrol", "show", "job", "-o", job_id)
    if result.returncode == 0:
        return dict(re.findall(r"(\w+)=(\S*)", result.stdout))
    if "Invalid job id" in result.stderr:
        return {}
    return None


def sacct_state(job_id):
    result = command("sacct", "-n", "-X", "-P", "-j", job_id, "-o", "State")
    words = result.stdout.split()
    return words[0] if result.returncode == 0 and words else None


def failure_lines(job_id, fields):
    state = fields.get("JobState", "UNKNOWN")
    how = HOW.get(state, f"ended {state}")
    details = []
    if state == "TIMEOUT":
        how += f" of {fields.get('TimeLimit', '?')}"
    if fields.get("ExitCode") not in (None, "0:0"):
        details.append(f"exit code {fields['ExitCode']}")
    log = fields.get("StdOut")
    if log:
        details.append(f"log {log}")
    name = f" ({fields['JobName']})" if fields.get("JobName") else ""
    lines = [f"Slurm job {job_id}{name} {how} [{state}]"
             + (f": {', '.join(details)}" if details else "")]
    try:
        with open(log, errors="replace") as stream:
            lines += ["  " + line.strip() for line in stream if LOG_LINE.search(line)]
    except (OSError, TypeError):
        pass
    return lines


def main(argv):
    if len(argv) != 1:
        print("usage: status.py JOBID", file=sys.stderr)
        return 2
    job_id = argv[0].split(";")[0].strip()
    fields = scontrol_fields(job_id)
    if fields is None:
        print("running")
        return 0
    state = fields.get("JobState") or sacct_state(job_id)
    if state is None:
        print(f"Slurm job {job_id} is unknown to scontrol and sacct: taken as failed",
              file=sys.stderr)
        print("failed")
        return 0
    fields.setdefault("JobState", state)
    reason = fields.get("Reason")
    if state == "PENDING" and reason in NEVER_STARTS:
        command("scancel", job_id)
        name = f" ({fields['JobName']})" if fields.get("JobName") else ""
        asked = ", ".join(f"{key}={fields[key]}" for key in (
            "Partition", "NumCPUs", "MinMemoryNode", "TimeLimit") if key in fields)
        print(f"Slurm job {job_id}{name} cannot start: it {NEVER_STARTS[reason]} ({asked}) "
              f"[PENDING, {reason}]; cancelled", file=sys.stderr)
        print("failed")
    elif state in RUNNING:
        print("running")
    elif state == "COMPLETED":
        print("success")
    else:
        for line in failure_lines(job_id, fields):
            print(line, file=sys.stderr)
        print("failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
