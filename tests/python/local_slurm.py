"""A single-node Slurm on this machine for the tests: munged, slurmctld and slurmd.

Everything the daemons write (configuration, key, state, spool, logs, pid
files, sockets) lives in one folder given by the caller; the ports are free
ones picked at start. The daemons are started in the foreground as children
of this process and ended by their process ids. Client commands (sbatch,
squeue, scontrol, scancel) find the cluster through SLURM_CONF, set in
`LocalSlurm.environment()`.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import time

DAEMONS = ("munged", "slurmctld", "slurmd")
CLIENTS = ("sbatch", "squeue", "sinfo", "scontrol", "scancel")
PARTITION = "sweeps"
SHORT_PARTITION = "short"
NODE = "sweepnode"


def missing_reason():
    """Why a local Slurm cannot be started here, or None when it can."""
    if os.geteuid() != 0:
        return "needs root to start munged, slurmctld and slurmd"
    missing = [name for name in DAEMONS + CLIENTS if not find_program(name)]
    if missing:
        return (f"{', '.join(missing)} not installed (Debian packages slurm-wlm, "
                "slurm-client and munge: make test-deps as root installs them)")
    return None


def find_program(name):
    return shutil.which(name) or next(
        (path for path in (f"/usr/sbin/{name}", f"/sbin/{name}") if os.access(path, os.X_OK)),
        None)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def node_hardware():
    """The node line of `slurmd -C` (CPUs, boards, sockets, cores, threads, memory)."""
    text = subprocess.run([find_program("slurmd"), "-C"], capture_output=True, text=True,
                          check=True).stdout
    line = next(line for line in text.splitlines() if line.startswith("NodeName="))
    fields = dict(item.split("=", 1) for item in line.split())
    keys = ("CPUs", "Boards", "SocketsPerBoard", "CoresPerSocket", "ThreadsPerCore",
            "RealMemory")
    return {key: fields[key] for key in keys if key in fields}


class LocalSlurm:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.processes = {}
        self.hardware = node_hardware()
        self.cpus = int(self.hardware["CPUs"])
        self.memory_mb = int(self.hardware.get("RealMemory", 1000))
        self.conf = os.path.join(self.folder, "slurm.conf")
        self.munge_socket = os.path.join(self.folder, "munge", "munge.socket")

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def environment(self, base=None):
        env = dict(os.environ if base is None else base)
        env["SLURM_CONF"] = self.conf
        # A user's own sbatch defaults must not change what the tests submit.
        for name in list(env):
            if name.startswith(("SBATCH_", "SLURM_")) and name != "SLURM_CONF":
                del env[name]
        return env

    def write_files(self):
        for folder in ("munge", "state", "spool", "log", "run"):
            os.makedirs(self.path(folder), mode=0o700, exist_ok=True)
        key = self.path("munge", "munge.key")
        with open(key, "wb") as stream:
            stream.write(os.urandom(1024))
        os.chmod(key, 0o600)
        node = " ".join(f"{key}={value}" for key, value in self.hardware.items())
        settings = [
            "ClusterName=commpare-test",
            "SlurmctldHost=localhost(127.0.0.1)",
            f"SlurmctldPort={free_port()}",
            f"SlurmdPort={free_port()}",
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "CredType=cred/munge",
            f"AuthInfo=socket={self.munge_socket}",
            f"StateSaveLocation={self.path('state')}",
            f"SlurmdSpoolDir={self.path('spool')}",
            f"SlurmctldPidFile={self.path('run', 'slurmctld.pid')}",
            f"SlurmdPidFile={self.path('run', 'slurmd.pid')}",
            f"SlurmctldLogFile={self.path('log', 'slurmctld.log')}",
            f"SlurmdLogFile={self.path('log', 'slurmd.log')}",
            # A job's processes are its batch script's process group: ending a
            # job ends them all, also those whose parent died first (which
            # proctrack/linuxproc loses). No cgroups needed.
            "ProctrackType=proctrack/pgid",
            "TaskPlugin=task/none",
            "SwitchType=switch/none",
            "MpiDefault=none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SchedulerType=sched/backfill",
            "ReturnToService=2",
            "KillWait=2",
            "OverTimeLimit=0",
            "MinJobAge=600",
            "InactiveLimit=0",
            "SlurmctldDebug=info",
            "SlurmdDebug=info",
            f"NodeName={NODE} NodeHostname=localhost NodeAddr=127.0.0.1 {node} State=UNKNOWN",
            # Not the default partition: a job reaches it only when asked to.
            f"PartitionName={PARTITION} Nodes={NODE} Default=NO MaxTime=INFINITE State=UP",
            # Jobs of at most five minutes, as on a cluster's debug partition.
            f"PartitionName={SHORT_PARTITION} Nodes={NODE} Default=NO MaxTime=5 State=UP",
        ]
        with open(self.conf, "w") as stream:
            stream.write("\n".join(settings) + "\n")

    def start(self, timeout=60):
        self.write_files()
        log = open(self.path("log", "daemons.out"), "ab")
        commands = {
            "munged": [find_program("munged"), "--foreground", "--force",
                       f"--socket={self.munge_socket}",
                       f"--key-file={self.path('munge', 'munge.key')}",
                       f"--pid-file={self.path('munge', 'munged.pid')}",
                       f"--log-file={self.path('log', 'munged.log')}",
                       f"--seed-file={self.path('munge', 'munged.seed')}"],
            "slurmctld": [find_program("slurmctld"), "-D", "-i", "-f", self.conf],
            "slurmd": [find_program("slurmd"), "-D", "-f", self.conf, "-N", NODE],
        }
        env = self.environment()
        try:
            for name in DAEMONS:
                self.processes[name] = subprocess.Popen(
                    commands[name], stdout=log, stderr=subprocess.STDOUT, env=env,
                    start_new_session=True)
                if name == "munged":
                    self.wait_for(lambda: os.path.exists(self.munge_socket), "munged's socket",
                                  timeout)
                elif name == "slurmctld":
                    self.wait_for(lambda: self.run("scontrol", "ping").returncode == 0
                                  and "UP" in self.run("scontrol", "ping").stdout,
                                  "slurmctld to answer", timeout)
            self.wait_for(self.node_idle, f"node {NODE} to become idle", timeout)
        except Exception:
            self.stop()
            raise
        finally:
            log.close()
        return self

    def node_idle(self):
        state = self.run("sinfo", "-h", "-n", NODE, "-o", "%t").stdout.strip()
        return state.startswith("idle")

    def wait_for(self, condition, what, timeout):
        deadline = time.monotonic() + timeout
        while not condition():
            for name, process in self.processes.items():
                if process.poll() is not None:
                    raise RuntimeError(f"{name} exited with status {process.returncode} "
                                       f"while waiting for {what}:\n{self.log_tail()}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"timed out waiting for {what}:\n{self.log_tail()}")
            time.sleep(0.2)

    def log_tail(self, lines=15):
        text = []
        for name in ("daemons.out", "munged.log", "slurmctld.log", "slurmd.log"):
            path = self.path("log", name)
            if os.path.exists(path):
                with open(path, errors="replace") as stream:
                    text.append(f"--- {name}\n" + "".join(stream.readlines()[-lines:]))
        return "\n".join(text)

    def run(self, *command):
        return subprocess.run(list(command), capture_output=True, text=True,
                              env=self.environment(), timeout=60)

    def job(self, job_id):
        """The fields of `scontrol show job` for one job, as a dictionary."""
        text = self.run("scontrol", "show", "job", "-o", str(job_id)).stdout
        return dict(re.findall(r"(\w+)=(\S*)", text))

    def jobs(self):
        """Ids of the jobs the controller knows (running, pending or recently ended)."""
        text = self.run("scontrol", "show", "job", "-o").stdout
        return [int(value) for value in re.findall(r"^JobId=(\d+)", text, re.M)]

    def queue(self):
        """(id, state) of the jobs still pending or running."""
        text = self.run("squeue", "-h", "-o", "%i %T").stdout
        return [tuple(line.split()) for line in text.splitlines() if line.strip()]

    def stop(self):
        # Jobs first: their steps outlive slurmd otherwise. Then slurmd,
        # slurmctld and munged, each by its process id.
        if self.processes.get("slurmctld") and self.processes["slurmctld"].poll() is None:
            ids = [str(job_id) for job_id, _ in self.queue()]
            if ids:
                self.run("scancel", *ids)
                deadline = time.monotonic() + 20
                while self.queue() and time.monotonic() < deadline:
                    time.sleep(0.5)
        for name in reversed(DAEMONS):
            process = self.processes.pop(name, None)
            if process is None or process.poll() is not None:
                continue
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
