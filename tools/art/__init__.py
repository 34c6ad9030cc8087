"""Draws every picture of Quendrith into assets/sprites/; run it as tools/make_art.py.

Everything is drawn by code from fixed seeds, so two runs write the same files. One module a
kind of picture; layout.py (the tile sheet's ids) is read by make_maps.py as well.
"""
