import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from . import reader

KIT = Path(__file__).resolve().parent.parent


def run_kit(*args):
    environment = dict(os.environ, PYTHONPATH=str(KIT))
    return subprocess.run([sys.executable, "-m", "moviekit", *args], capture_output=True, text=True,
                          env=environment, cwd=KIT)


class CommandLineTests(unittest.TestCase):
    def test_build_runs_the_sample_description(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run_kit("build", "examples/sample_movie.py", folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.strip(), str(Path(folder) / "sample.dir"))
            movie = reader.ChunkFile((Path(folder) / "sample.dir").read_bytes())
            members = reader.cast_members(movie)
            self.assertEqual([m.type for _, m in members.values()], [1, 1, 3, 6, 11])
            self.assertEqual(reader.decode_labels(movie.payload(movie.owned(1024, "VWLB"))),
                             [("start", 1), ("loop", 2)])
            scripts, _ = reader.scripts(movie)
            self.assertEqual([h["name"] for h in scripts[0].handlers], ["startMovie", "exitFrame"])

    def test_build_reports_bad_descriptions(self):
        with tempfile.TemporaryDirectory() as folder:
            script = Path(folder) / "bad.py"
            script.write_text("from moviekit import Movie\n\ndef build(out):\n    Movie().cast.add(None)\n")
            result = run_kit("build", str(script), folder)
            self.assertEqual(result.returncode, 1)
            self.assertIn("moviekit: None is not a cast member", result.stderr)
            script.write_text("x = 1\n")
            result = run_kit("build", str(script), folder)
            self.assertIn("defines build(out)", result.stderr)

    def test_pack_appends_files(self):
        with tempfile.TemporaryDirectory() as folder:
            program, data, out = Path(folder) / "p.exe", Path(folder) / "d.txt", Path(folder) / "out.exe"
            program.write_bytes(b"MZ program")
            data.write_bytes(b"hello" * 50)
            result = run_kit("pack", str(out), str(program), f"Data/d.txt={data}")
            self.assertEqual(result.returncode, 0, result.stderr)
            image = out.read_bytes()
            self.assertTrue(image.startswith(b"MZ program") and image[-16:-8] == b"QZPACK01")


if __name__ == "__main__":
    unittest.main()
