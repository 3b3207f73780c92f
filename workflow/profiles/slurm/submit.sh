#!/bin/sh
# The profile's submit command: sbatch with the job's resources, Snakemake's
# job script last; prints the job id. The log goes to
# ${COMMPARE_SLURM_LOGS:-slurm-logs}/<job id>.out (the folder is created).
set -eu
logs=${COMMPARE_SLURM_LOGS:-slurm-logs}
mkdir -p "$logs"
exec sbatch --parsable --output="$logs/%j.out" "$@"
