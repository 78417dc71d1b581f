#include "numerics/uANN.h"

#include "numerics/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
constexpr double ActivationResponse = 0.8;
// The widest layer; a network of this shape never exceeds it.
constexpr int MaxLayerWidth = 64;
} // namespace

TNeuralNet::TNeuralNet(TRandom& rng) {
    BuildLayers(rng);
}

void TNeuralNet::AddLayer(int neurons, int inputsPerNeuron, TRandom& rng) {
    TNeuronLayer layer;
    layer.NeuronCount = neurons;
    for (int j = 0; j < neurons; ++j) {
        TNeuron neuron;
        neuron.InputCount = inputsPerNeuron + 1;
        // The span is set once Storage has stopped growing (BuildLayers).
        for (int k = 0; k < neuron.InputCount; ++k)
            Storage.push_back(RandomWeight(rng));
        layer.Neurons.push_back(neuron);
    }
    Layers.push_back(std::move(layer));
}

void TNeuralNet::BuildLayers(TRandom& rng) {
    if (HiddenLayerCount > 0) {
        AddLayer(NeuronsPerHidden, InputCount, rng);
        for (int i = 1; i < HiddenLayerCount; ++i)
            AddLayer(NeuronsPerHidden, NeuronsPerHidden, rng);
        AddLayer(OutputCount, NeuronsPerHidden, rng);
    } else {
        AddLayer(OutputCount, InputCount, rng);
    }
    // Point every neuron's span into the finished contiguous array.
    std::size_t offset = 0;
    for (auto& layer : Layers)
        for (auto& neuron : layer.Neurons) {
            const auto n = static_cast<std::size_t>(neuron.InputCount);
            neuron.Weights = std::span<double>(Storage.data() + offset, n);
            offset += n;
        }
    assert(offset == Storage.size());
}

FNumArray TNeuralNet::CollectWeights() const {
    return FNumArray(Storage.begin(), Storage.end());
}

void TNeuralNet::LoadWeights(const FNumArray& w) {
    const std::size_t n = std::min(w.size(), Storage.size());
    std::copy_n(w.begin(), n, Storage.begin());
}

double TNeuralNet::Squash(double a, double p) {
    return 1.0 / (1.0 + std::exp(-a / p));
}

double TNeuralNet::RandomWeight(TRandom& rng) {
    return static_cast<double>(rng.Random(10000) - 5000) / 10000.0;
}

bool TNeuralNet::Evaluate(const double* inputs, int count, double* out) const {
    if (count != InputCount) return false;
    double bufferA[MaxLayerWidth];
    double bufferB[MaxLayerWidth];
    const double* x = inputs;
    double* y = bufferA;
    const double* w = Storage.data();
    for (std::size_t l = 0; l < Layers.size(); ++l) {
        const TNeuronLayer& layer = Layers[l];
        assert(layer.NeuronCount <= MaxLayerWidth);
        if (l + 1 == Layers.size()) y = out;
        for (const TNeuron& neuron : layer.Neurons) {
            const int n = neuron.InputCount;
            double sum = 0.0;
            for (int k = 0; k < n - 1; ++k)
                sum = sum + w[k] * x[k];
            // The bias acts on a constant input of -1: a threshold subtracted from the sum.
            sum = sum + w[n - 1] * -1.0;
            *y++ = Squash(sum, ActivationResponse);
            w += n;
        }
        x = y - layer.NeuronCount;
        y = (x == bufferA) ? bufferB : bufferA;
    }
    return true;
}

FNumArray TNeuralNet::Evaluate(const FNumArray& inputs) const {
    if (static_cast<int>(inputs.size()) != InputCount) return {};
    FNumArray out(static_cast<std::size_t>(OutputCount));
    Evaluate(inputs.data(), InputCount, out.data());
    return out;
}
