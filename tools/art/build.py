"""Draws every picture, in a fixed order, then writes the catalogue."""

from .background import make_background
from .battle import make_battle_and_faces
from .catalog import write_catalog
from .field import make_field
from .figures import make_figures
from .objects import make_objects
from .tiles import make_tileset
from .ui import make_ui


def main():
    make_tileset()
    make_objects()
    make_figures()
    make_ui()
    make_battle_and_faces()
    make_field()
    make_background()
    write_catalog()
