"""Lets `python3 -m unittest discover tools` (run from the repository root) find the kit's tests.

Discovery imports this folder as the package "moviekit", which is also the name of the kit's own
package one level down. So this file stands in for it: the package search path starts with the
inner folder and the inner package's names are executed here. With `PYTHONPATH=tools/moviekit`,
the inner package is imported directly and this file is not used.
"""

import os as _os

_inner = _os.path.join(_os.path.dirname(_os.path.abspath(__file__)), "moviekit")
__path__ = [_inner] + list(__path__)
__file__ = _os.path.join(_inner, "__init__.py")
with open(__file__, encoding="utf-8") as _source:
    exec(compile(_source.read(), __file__, "exec"))
