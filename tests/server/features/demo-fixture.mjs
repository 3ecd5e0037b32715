// The demo world for tests: `admin seed-demo` run on a folder of its own.
import { execFile } from 'node:child_process';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { databaseArgs, serverBinary } from '../helpers/server.mjs';

const execFileP = promisify(execFile);

export const newDataFolder = () => mkdtemp(path.join(tmpdir(), 'zn-demo-'));

/** Runs `admin seed-demo` on `dataDir`: {code, json, stderr} (json is the printed answer on success). */
export async function seedDemo(dataDir) {
  try {
    const { stdout } = await execFileP(serverBinary(), ['admin', 'seed-demo', '--data', dataDir, ...await databaseArgs(dataDir)]);
    return { code: 0, json: JSON.parse(stdout), stderr: '' };
  } catch (err) {
    return { code: err.code, json: null, stderr: err.stderr };
  }
}
