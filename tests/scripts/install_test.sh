#!/bin/bash
# Installs the build into a scratch prefix and runs the installed drivers from an unrelated
# folder, without the checkout on the PATH: they must find their library and job script in
# PREFIX/share/zovek and the program in PREFIX/bin, and give the checkout driver's result.
#   install_test.sh ZOVEK CMAKE BUILD-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
[[ $# -ge 3 && -x $2 && -d $3 ]] || fail "usage: $0 ZOVEK CMAKE BUILD-DIR"

prefix=$SCRATCH/prefix
"$2" --install "$3" --prefix "$prefix" > "$SCRATCH/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$SCRATCH/install.log")"
for file in bin/zovek bin/zovek-parallel bin/zovek-slurm-submit bin/zovek-report; do
    [[ -f $prefix/$file && -x $prefix/$file ]] || fail "no program $file installed"
done
share=$prefix/share/zovek
for file in zovek-parallel-lib.sh zovek-step.sbatch; do
    [[ -f $share/$file ]] || fail "no share/zovek/$file installed"
done
pass "cmake --install puts the drivers and the report in bin, the drivers' library and job script in share/zovek"

run_driver 3 2 90 5 "$SCRATCH/checkout" "$SCRATCH/checkout.txt" > /dev/null

# The unrelated folder holds the data, a link to the installed driver (which is found through
# it), and a folder first on the PATH whose zovek always fails: the zovek next to the installed
# driver comes before the PATH.
elsewhere=$SCRATCH/elsewhere
mkdir -p "$elsewhere/links" "$elsewhere/decoy"
cp "$DATA" "$elsewhere/data.txt"
ln -s "$prefix/bin/zovek-parallel" "$elsewhere/links/zovek-parallel"
ln -s "$prefix/bin/zovek-slurm-submit" "$elsewhere/links/zovek-slurm-submit"
printf '#!/bin/sh\necho "ERROR! the zovek on the PATH was run"\nexit 99\n' > "$elsewhere/decoy/zovek"
chmod +x "$elsewhere/decoy/zovek"
# No folder of the checkout is on it.
installed_path=$elsewhere/decoy:/usr/local/bin:/usr/bin:/bin

(cd "$elsewhere" && env -u ZOVEK PATH="$installed_path" links/zovek-parallel --runs 3 --jobs 2 \
    --permutations 90 --seed 5 --workdir work -- "${ANALYSIS[@]}" -o result.txt data.txt) \
    > "$SCRATCH/installed.out" 2>&1 || fail "the installed zovek-parallel failed: $(cat "$SCRATCH/installed.out")"
same_file "$SCRATCH/checkout.txt" "$elsewhere/result.txt" "installed driver against the checkout driver"
grep -qF "ZP_ZOVEK=$prefix/bin/zovek " "$elsewhere/work/zovek-parallel.settings" ||
    fail "the installed driver did not run PREFIX/bin/zovek: $(cat "$elsewhere/work/zovek-parallel.settings")"
pass "the installed zovek-parallel, run from another folder, gives the checkout driver's result"

# The installed submitter, with an sbatch on the PATH that records its arguments; the recorded
# jobs are then run by hand, as SLURM would run them.
cat > "$elsewhere/decoy/sbatch" <<EOF
#!/bin/bash
printf '%s\n' "\$*" >> "$SCRATCH/sbatch.calls"
wc -l < "$SCRATCH/sbatch.calls"
EOF
chmod +x "$elsewhere/decoy/sbatch"
(cd "$elsewhere" && env -u ZOVEK PATH="$installed_path" links/zovek-slurm-submit --threads 2 --runs 3 \
    --permutations 90 --seed 5 --workdir slurm -- "${ANALYSIS[@]}" -o slurm.txt data.txt) \
    > "$SCRATCH/submit.out" 2>&1 || fail "the installed zovek-slurm-submit failed: $(cat "$SCRATCH/submit.out")"
step=0
while read -r line; do
    ((++step))
    job=" $prefix/bin/../share/zovek/zovek-step.sbatch $step $prefix/bin/../share/zovek/zovek-parallel-lib.sh $elsewhere/slurm"
    [[ $line == *"$job" && $line == *" --cpus-per-task=2 "* ]] ||
        fail "sbatch call $step is not the installed job script of step $step with 2 processors: $line"
done < "$SCRATCH/sbatch.calls"
((step == 3)) || fail "$step sbatch calls, expected 3"
job_script=$share/zovek-step.sbatch
(
    cd "$elsewhere"
    export SLURM_CPUS_PER_TASK=2
    PATH=$installed_path bash "$job_script" 1 "$share/zovek-parallel-lib.sh" "$elsewhere/slurm"
    for k in 1 2 3; do
        SLURM_ARRAY_TASK_ID=$k PATH=$installed_path bash "$job_script" 2 "$share/zovek-parallel-lib.sh" "$elsewhere/slurm"
    done
    PATH=$installed_path bash "$job_script" 3 "$share/zovek-parallel-lib.sh" "$elsewhere/slurm"
) > "$SCRATCH/jobs.out" 2>&1 || fail "the installed job script failed: $(cat "$SCRATCH/jobs.out")"
same_file "$SCRATCH/checkout.txt" "$elsewhere/slurm.txt" "installed SLURM jobs against the checkout driver"
pass "the installed zovek-slurm-submit submits the installed job script, which gives the same result"
