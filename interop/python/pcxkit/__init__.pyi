import os
from typing import BinaryIO, Optional, Protocol, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

class _Writer(Protocol):
    def write(self, data: bytes, /) -> object: ...

Source = Union[str, os.PathLike[str], bytes, bytearray, memoryview, BinaryIO]
Target = Union[str, os.PathLike[str], _Writer]

DEFAULT_MAX_PIXELS: int

class Error(ValueError): ...

class Picture:
    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def kind(self) -> str: ...
    @property
    def dpi(self) -> Optional[Tuple[int, int]]: ...
    @property
    def palette(self) -> Optional[npt.NDArray[np.uint8]]: ...
    @property
    def pixels(self) -> npt.NDArray[np.uint8]: ...
    def rgba(self) -> npt.NDArray[np.uint8]: ...

def read(source: Source, page: int = 1, *, max_pixels: int = ...) -> Picture: ...
def encode(
    pixels: npt.ArrayLike,
    palette: Optional[npt.ArrayLike] = None,
    kind: Optional[str] = None,
    *,
    dpi: Optional[Sequence[int]] = None,
    max_pixels: int = ...,
) -> bytes: ...
def write(
    target: Target,
    pixels: npt.ArrayLike,
    palette: Optional[npt.ArrayLike] = None,
    kind: Optional[str] = None,
    *,
    dpi: Optional[Sequence[int]] = None,
    max_pixels: int = ...,
) -> None: ...
def info(source: Source) -> dict: ...
def pages(source: Source) -> int: ...
