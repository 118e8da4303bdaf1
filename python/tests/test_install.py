"""pip install into a fresh virtual environment, offline, then the README's
one-liner: with the library named by the environment variable, and with the
library installed beside the package."""

import glob
import os
import shutil
import subprocess
import sys

import pytest

import audioconv

ONE_LINER = ("import audioconv; d, r = audioconv.read(%r, rate=16000, channels=1); "
             "print(d.shape, r)")


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    if subprocess.run([sys.executable, "-c", "import venv, ensurepip"], capture_output=True).returncode:
        pytest.skip("python3-venv is not installed (scripts/setup.sh installs it)")
    folder = tmp_path_factory.mktemp("venv")
    # A copy of the sources: pip's build leaves files beside them.
    source = folder / "python"
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shutil.copytree(here, source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__"))
    environment = folder / "v"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(environment)], check=True)
    python = str(environment / "bin" / "python")
    result = subprocess.run(
        [python, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--no-cache-dir", str(source)],
        capture_output=True, text=True,
    )
    assert result.returncode == 0, result.stdout + result.stderr
    return python


def _clean_environment():
    environment = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", audioconv.LIBRARY_VARIABLE)}
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    return environment


def test_readme_one_liner_with_the_variable(venv, media, tmp_path):
    environment = _clean_environment()
    environment[audioconv.LIBRARY_VARIABLE] = audioconv.library_path()
    result = subprocess.run([venv, "-c", ONE_LINER % os.fspath(media["mp3"])], capture_output=True, text=True,
                            env=environment, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    expected, _ = audioconv.read(media["mp3"], rate=16000, channels=1)
    assert result.stdout.strip() == "(%d,) 16000" % len(expected)
    # The installed package, not the source tree's.
    where = subprocess.run([venv, "-c", "import audioconv; print(audioconv.__file__)"], capture_output=True,
                           text=True, env=environment, cwd=tmp_path).stdout
    assert os.path.dirname(venv) in where.replace("/bin/", "/") or "site-packages" in where


def test_the_library_beside_the_installed_package_is_found(venv, media, tmp_path):
    environment = _clean_environment()
    package = subprocess.run([venv, "-c", "import os, importlib.util as u; "
                              "print(os.path.dirname(u.find_spec('audioconv').origin))"],
                             capture_output=True, text=True, env=environment).stdout.strip()
    built = os.path.dirname(os.path.realpath(audioconv.library_path()))
    copied = []
    try:
        for path in glob.glob(os.path.join(built, "libAudio.so*")) + glob.glob(os.path.join(built, "libaudio_*.so*")):
            shutil.copy(path, package)
            copied.append(os.path.join(package, os.path.basename(path)))
        # MP3 output needs the encoder library found beside the library.
        target = tmp_path / "out.mp3"
        script = ("import audioconv, sys; audioconv.convert(sys.argv[1], sys.argv[2]); "
                  "print(audioconv.library_path())")
        result = subprocess.run([venv, "-c", script, os.fspath(media["wav"]), os.fspath(target)],
                                capture_output=True, text=True, env=environment, cwd=tmp_path)
        assert result.returncode == 0, result.stderr
        assert result.stdout.strip().startswith(package)
        assert audioconv.info(target).channels == 2
    finally:
        for path in copied:
            os.remove(path)


@pytest.mark.skipif(sys.platform == "win32", reason="a Unix install layout")
def test_a_prefix_install_finds_the_library_of_its_prefix(media, tmp_path):
    """Installed into a prefix (cmake --install --prefix P), the package lies
    in P/lib/python3/dist-packages and the library in P/lib's multiarch
    folder, which the system's loader does not search: the package finds
    it there without a variable."""
    prefix = tmp_path / "prefix"
    package = prefix / "lib" / "python3" / "dist-packages"
    here = os.path.dirname(os.path.dirname(os.path.abspath(audioconv.__file__)))
    shutil.copytree(os.path.join(here, "audioconv"), package / "audioconv",
                    ignore=shutil.ignore_patterns("*.so*", "*.dll", "__pycache__"))
    folder = prefix / "lib" / "x86_64-linux-gnu"
    folder.mkdir(parents=True)
    shutil.copy(os.path.realpath(audioconv.library_path()), folder / "libAudio.so.1")
    environment = _clean_environment()
    environment["PYTHONPATH"] = os.fspath(package)
    script = ("import audioconv, sys; d, r = audioconv.read(sys.argv[1]); "
              "print(audioconv.library_path()); print(d.shape[0], r)")
    result = subprocess.run([sys.executable, "-c", script, os.fspath(media["mp3"])],
                            capture_output=True, text=True, env=environment, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    path, shape = result.stdout.splitlines()
    assert os.path.realpath(path) == os.path.realpath(folder / "libAudio.so.1")
    expected, rate = audioconv.read(media["mp3"])
    assert shape == "%d %d" % (len(expected), rate)


def test_the_system_library_is_found_by_its_name(media, tmp_path):
    """No library beside the package and no variable: the loader's search by
    name (the installed libAudio.so.1 of the system's library folder; here a
    folder on LD_LIBRARY_PATH, which the loader searches the same way), and
    library_path names the file it took."""
    package = tmp_path / "site"
    here = os.path.dirname(os.path.dirname(os.path.abspath(audioconv.__file__)))
    shutil.copytree(os.path.join(here, "audioconv"), package / "audioconv",
                    ignore=shutil.ignore_patterns("*.so*", "*.dll", "__pycache__"))
    folder = tmp_path / "libs"
    folder.mkdir()
    shutil.copy(os.path.realpath(audioconv.library_path()), folder / "libAudio.so.1")
    environment = _clean_environment()
    environment["PYTHONPATH"] = os.fspath(package)
    environment["LD_LIBRARY_PATH"] = os.fspath(folder)
    script = ("import audioconv, sys; d, r = audioconv.read(sys.argv[1]); "
              "print(audioconv.library_path()); print(d.shape[0], r)")
    result = subprocess.run([sys.executable, "-c", script, os.fspath(media["mp3"])],
                            capture_output=True, text=True, env=environment, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    path, shape = result.stdout.splitlines()
    assert os.path.realpath(path) == os.path.realpath(folder / "libAudio.so.1")
    expected, rate = audioconv.read(media["mp3"])
    assert shape == "%d %d" % (len(expected), rate)
