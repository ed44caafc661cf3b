"""Particle definitions in the XML property-list layout that 2D particle editors write, and
their textures (ordinary PNG pictures named by textureFileName)."""

import svgkit as K

TEXTURES = {
    "particle_bubble.png": lambda: (32, 32, K.circle(16, 16, 13, "#ffffff", "#ffffff", 2,
                                                      extra='fill-opacity="0.35"') +
                                    K.circle(11, 11, 3.5, "#ffffff", None)),
    "particle_sparkle.png": lambda: (32, 32, K.path("M16,1 C17,12 20,15 31,16 C20,17 17,20 16,31 "
                                                     "C15,20 12,17 1,16 C12,15 15,12 16,1 Z",
                                                     "#ffffff", None)),
    "particle_star.png": lambda: (32, 32, K.star(16, 17, 15, 7, fill="#ffffff", stroke=None)),
    "particle_heart.png": lambda: (32, 32, K.heart(16, 17, 11, "#ffffff", None)),
}

BASE = dict(
    maxParticles=50, angle=90.0, angleVariance=180.0, duration=-1.0, emitterType=0,
    blendFuncSource=770, blendFuncDestination=1,
    startColorRed=1.0, startColorGreen=1.0, startColorBlue=1.0, startColorAlpha=1.0,
    startColorVarianceRed=0.0, startColorVarianceGreen=0.0, startColorVarianceBlue=0.0,
    startColorVarianceAlpha=0.0,
    finishColorRed=1.0, finishColorGreen=1.0, finishColorBlue=1.0, finishColorAlpha=0.0,
    finishColorVarianceRed=0.0, finishColorVarianceGreen=0.0, finishColorVarianceBlue=0.0,
    finishColorVarianceAlpha=0.0,
    startParticleSize=24.0, startParticleSizeVariance=8.0, finishParticleSize=12.0,
    finishParticleSizeVariance=4.0,
    gravityx=0.0, gravityy=0.0, speed=60.0, speedVariance=20.0,
    particleLifespan=2.0, particleLifespanVariance=0.5,
    radialAcceleration=0.0, radialAccelVariance=0.0,
    tangentialAcceleration=0.0, tangentialAccelVariance=0.0,
    sourcePositionx=0.0, sourcePositiony=0.0, sourcePositionVariancex=0.0, sourcePositionVariancey=0.0,
    rotationStart=0.0, rotationStartVariance=0.0, rotationEnd=0.0, rotationEndVariance=0.0,
    rotatePerSecond=0.0, rotatePerSecondVariance=0.0, maxRadius=0.0, maxRadiusVariance=0.0,
    minRadius=0.0, minRadiusVariance=0.0,
    configName="", textureFileName="",
    # Our own key: a finished finite system takes itself off the screen.
    autoRemoveOnFinish=False,
)

SYSTEMS = {
    # A gentle endless drift of bubbles and sparkles over the whole screen.
    "cover_final_.plist": dict(
        configName="cover_final_", textureFileName="particle_bubble.png",
        maxParticles=40, duration=-1.0, angle=90.0, angleVariance=25.0, speed=28.0, speedVariance=12.0,
        particleLifespan=7.0, particleLifespanVariance=2.0, sourcePositionVariancex=560.0,
        sourcePositionVariancey=300.0, gravityx=0.0, gravityy=4.0,
        startParticleSize=30.0, startParticleSizeVariance=14.0, finishParticleSize=20.0,
        finishParticleSizeVariance=8.0,
        startColorRed=0.85, startColorGreen=0.92, startColorBlue=1.0, startColorAlpha=0.7,
        startColorVarianceRed=0.15, startColorVarianceGreen=0.08,
        finishColorRed=1.0, finishColorGreen=0.8, finishColorBlue=0.95, finishColorAlpha=0.0,
        startColorVarianceAlpha=0.0, tangentialAccelVariance=6.0,
        blendFuncSource=770, blendFuncDestination=771),
    # A short burst of coloured stars when the outline is complete.
    "pa_for_donut.plist": dict(
        configName="pa_for_donut", textureFileName="particle_star.png",
        maxParticles=80, duration=0.4, angle=90.0, angleVariance=180.0, speed=260.0, speedVariance=80.0,
        particleLifespan=1.2, particleLifespanVariance=0.4, gravityy=-240.0,
        startParticleSize=34.0, startParticleSizeVariance=12.0, finishParticleSize=8.0,
        finishParticleSizeVariance=4.0, startColorRed=1.0, startColorGreen=0.8, startColorBlue=0.3,
        startColorVarianceRed=0.0, startColorVarianceGreen=0.2, startColorVarianceBlue=0.7,
        finishColorRed=1.0, finishColorGreen=0.5, finishColorBlue=0.8, finishColorAlpha=0.0,
        rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=360.0, rotationEndVariance=180.0,
        blendFuncSource=770, blendFuncDestination=1, autoRemoveOnFinish=True),
    # Twinkling stars over the finished tattoo (the game limits it to 5 s).
    "star_blink_star.plist": dict(
        configName="star_blink_star", textureFileName="particle_sparkle.png",
        maxParticles=60, duration=5.0, angle=90.0, angleVariance=180.0, speed=12.0, speedVariance=8.0,
        particleLifespan=1.0, particleLifespanVariance=0.5, sourcePositionVariancex=480.0,
        sourcePositionVariancey=340.0, startParticleSize=10.0, startParticleSizeVariance=6.0,
        finishParticleSize=44.0, finishParticleSizeVariance=16.0,
        startColorRed=1.0, startColorGreen=0.95, startColorBlue=0.6, startColorAlpha=1.0,
        startColorVarianceBlue=0.4, finishColorRed=1.0, finishColorGreen=1.0, finishColorBlue=1.0,
        finishColorAlpha=0.0, rotationStartVariance=45.0, rotationEnd=90.0, rotationEndVariance=45.0,
        blendFuncSource=770, blendFuncDestination=1, autoRemoveOnFinish=True),
    # A short burst of hearts when a piece of clothing lands on the girl.
    "dress_final.plist": dict(
        configName="dress_final", textureFileName="particle_heart.png",
        maxParticles=50, duration=0.3, angle=90.0, angleVariance=180.0, speed=200.0, speedVariance=60.0,
        particleLifespan=1.0, particleLifespanVariance=0.3, sourcePositionVariancex=60.0,
        sourcePositionVariancey=120.0, gravityy=-160.0,
        startParticleSize=28.0, startParticleSizeVariance=10.0, finishParticleSize=10.0,
        finishParticleSizeVariance=4.0, startColorRed=1.0, startColorGreen=0.45, startColorBlue=0.75,
        startColorVarianceGreen=0.3, startColorVarianceBlue=0.25, finishColorRed=1.0,
        finishColorGreen=0.8, finishColorBlue=0.9, finishColorAlpha=0.0,
        blendFuncSource=770, blendFuncDestination=771, autoRemoveOnFinish=True),
}

INT_KEYS = {"maxParticles", "emitterType", "blendFuncSource", "blendFuncDestination"}


def plist_text(name):
    values = dict(BASE)
    values.update(SYSTEMS[name])
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', '<dict>']
    for key in sorted(values):
        v = values[key]
        lines.append(f"\t<key>{key}</key>")
        if isinstance(v, bool):
            lines.append("\t<true/>" if v else "\t<false/>")
        elif isinstance(v, str):
            lines.append(f"\t<string>{v}</string>")
        elif key in INT_KEYS:
            lines.append(f"\t<integer>{int(v)}</integer>")
        else:
            lines.append(f"\t<real>{float(v):.6f}</real>".replace(".000000<", ".0<"))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)
