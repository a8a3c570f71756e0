#pragma once
// The force field affector: particles pushed along the slope of a 3D noise field that
// fills a box centred on the affector, the box swinging along a movement vector. The
// field's forces are worked out from the noise when asked (the real-time calculation).

#include <cstdint>

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

// Multi-octave improved gradient noise, its absolute value per octave.
class PUNoise3D {
public:
    virtual ~PUNoise3D() = default;
    void initialise(uint16_t octaves, double frequency = 1.0, double amplitude = 1.0, double persistence = 1.0);
    // The octave sum; 0 with no octaves.
    double noise3D(double x, double y, double z) const;
    // One octave, never negative, 0 on the integer lattice.
    double noise(double x, double y, double z) const;

protected:
    int32_t _p[512] = {};
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
};

enum PUForceFieldType : int32_t { FF_REALTIME_CALC = 0, FF_MATRIX_CALC = 1 };

class PUForceFieldCalculationFactory {
public:
    virtual ~PUForceFieldCalculationFactory() = default;
    virtual void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                          double persistence, const Vec3& worldSize) = 0;
    // `position` relative to the box's minimum corner.
    virtual void computeForce(const Vec3& position, Vec3& force, float delta) = 0;

    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return 1; }
    virtual void setForceFieldSize(unsigned int size);
    virtual const Vec3& getWorldSize() const { return _worldSize; }
    // (0, 0, 0) is ignored.
    virtual void setWorldSize(const Vec3& worldSize);

protected:
    void regenerate() { generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize); }

    PUNoise3D _noise;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _mapScale;
    Vec3 _worldSize{500.f, 500.f, 500.f};
    Vec3 _mappedPosition;
};

class PURealTimeForceFieldCalculationFactory : public PUForceFieldCalculationFactory {
public:
    void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                  double persistence, const Vec3& worldSize) override;
    // The noise's central difference at the position mapped into the unit box (not divided
    // by 2 delta); outside the box the force stays as given.
    void computeForce(const Vec3& position, Vec3& force, float delta) override;
};

class PUForceField {
public:
    virtual ~PUForceField();
    // Also places the box so that `position` is its centre.
    virtual void initialise(PUForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                            uint16_t octaves, double frequency, double amplitude, double persistence,
                            const Vec3& worldSize);
    virtual void initialise(PUForceFieldType type, unsigned int forceFieldSize, uint16_t octaves, double frequency,
                            double amplitude, double persistence, const Vec3& worldSize);
    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return _forceFieldSize; }
    virtual void setForceFieldSize(unsigned int size);
    virtual const Vec3& getWorldSize() const { return _worldSize; }
    virtual void setWorldSize(const Vec3& worldSize);

    // Zero without a calculation.
    void computeForce(const Vec3& position, Vec3& force, float delta);
    void setForceFieldType(PUForceFieldType type);
    PUForceFieldType getForceFieldType() const { return _forceFieldType; }
    const Vec3& getForceFieldPositionBase() const { return _forceFieldPositionBase; }
    void setForceFieldPositionBase(const Vec3& base) { _forceFieldPositionBase = base; }
    PUForceFieldCalculationFactory* createCalculationFactory(PUForceFieldType type);
    PUForceFieldCalculationFactory* getCalculationFactory() const { return _factory; }

protected:
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _worldSize{500.f, 500.f, 500.f};
    unsigned int _forceFieldSize = 64;
    PUForceFieldCalculationFactory* _factory = nullptr;  // owned
    Vec3 _forceFieldPositionBase;                         // the box's minimum corner
    PUForceFieldType _forceFieldType = FF_REALTIME_CALC;
};

class PUForceFieldAffector : public PUAffector {
public:
    static PUForceFieldAffector* create();

    // Builds the field, centred on the derived position.
    void prepare() override;
    void onSystemStarted() override { _movementFrequencyCount = 0.f; }
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // These reach the field (which regenerates) unless generation is suppressed.
    void setForceFieldType(PUForceFieldType type);
    PUForceFieldType getForceFieldType() const { return _forceFieldType; }
    void setOctaves(uint16_t octaves);
    uint16_t getOctaves() const { return _octaves; }
    void setFrequency(double frequency);
    double getFrequency() const { return _frequency; }
    void setAmplitude(double amplitude);
    double getAmplitude() const { return _amplitude; }
    void setPersistence(double persistence);
    double getPersistence() const { return _persistence; }
    void setForceFieldSize(unsigned int size);
    unsigned int getForceFieldSize() const { return _forceFieldSize; }
    void setWorldSize(const Vec3& worldSize);
    const Vec3& getWorldSize() const { return _worldSize; }

    void setDelta(float delta) { _delta = delta; }
    float getDelta() const { return _delta; }
    void setScaleForce(float scaleForce) { _scaleForce = scaleForce; }
    float getScaleForce() const { return _scaleForce; }
    void setIgnoreNegativeX(bool ignore) { _ignoreNegativeX = ignore; }
    void setIgnoreNegativeY(bool ignore) { _ignoreNegativeY = ignore; }
    void setIgnoreNegativeZ(bool ignore) { _ignoreNegativeZ = ignore; }
    bool isIgnoreNegativeY() const { return _ignoreNegativeY; }
    // Each decides, when called last, whether the box swings.
    void setMovement(const Vec3& movement);
    const Vec3& getMovement() const { return _movement; }
    void setMovementFrequency(float frequency);
    float getMovementFrequency() const { return _movementFrequency; }
    bool isMovementSet() const { return _movementSet; }
    void suppressGeneration(bool suppress) { _suppressGeneration = suppress; }
    bool isGenerationSuppressed() const { return _suppressGeneration; }

    PUForceField& getForceField() { return _forceField; }
    const Vec3& getForce() const { return _force; }

protected:
    PUForceFieldAffector() = default;

    PUForceField _forceField;
    PUForceFieldType _forceFieldType = FF_REALTIME_CALC;
    float _delta = 1.f;
    Vec3 _force;
    float _scaleForce = 400.f;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 3.0;
    unsigned int _forceFieldSize = 64;
    Vec3 _worldSize{500.f, 500.f, 500.f};
    bool _ignoreNegativeX = false;
    bool _ignoreNegativeY = false;
    bool _ignoreNegativeZ = false;
    Vec3 _movement{500.f, 0.f, 0.f};
    bool _movementSet = false;
    float _movementFrequency = 5.f;  // seconds per swing
    float _movementFrequencyCount = 0.f;
    Vec3 _displacement;
    Vec3 _basePosition;
    bool _suppressGeneration = false;
};

class PUForceFieldAffectorTranslator : public PUTypePropertyTranslator {
public:
    // Applies each property with generation suppressed; the field is built at prepare.
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
