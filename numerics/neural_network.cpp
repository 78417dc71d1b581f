#include "numerics/neural_network.h"

#include "numerics/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace fraymind {

int NetworkSettings::LayerStart(int layer) const {
    int start = 0;
    for (int l = 0; l < layer; ++l)
        start += NeuronsIn(l) * WeightsPerNeuron(l);
    return start;
}

std::vector<int> NetworkSettings::CrossoverCuts() const {
    std::vector<int> cuts;
    int start = 0;
    for (int l = 0; l < LayerCount(); ++l)
        for (int j = 0; j < NeuronsIn(l); ++j) {
            if (start > 0) cuts.push_back(start);
            start += WeightsPerNeuron(l);
        }
    return cuts;
}

NeuralNetwork::NeuralNetwork(const NetworkSettings& settings, Random& rng) : Shape(settings) {
    assert(Shape.Inputs >= 1 && Shape.Outputs >= 1 && Shape.HiddenLayers >= 0);
    assert(Shape.NeuronsPerHidden >= 1 && Shape.NeuronsPerHidden <= MaxNeuronsPerLayer);
    assert(Shape.Inputs <= MaxNeuronsPerLayer && Shape.Outputs <= MaxNeuronsPerLayer);
    // Every weight is drawn in flat order, as the neurons are built one after another.
    FlatWeights.resize(static_cast<std::size_t>(Shape.WeightCount()));
    for (double& weight : FlatWeights)
        weight = RandomWeight(rng);
}

NeuralNetwork::NeuralNetwork(const NetworkSettings& settings, std::span<const double> weights)
    : Shape(settings), FlatWeights(weights.begin(), weights.end()) {
    assert(static_cast<int>(FlatWeights.size()) == Shape.WeightCount());
}

void NeuralNetwork::LoadWeights(std::span<const double> weights) {
    assert(weights.size() == FlatWeights.size());
    std::copy(weights.begin(), weights.end(), FlatWeights.begin());
}

double NeuralNetwork::Squash(double a, double p) {
    return 1.0 / (1.0 + std::exp(-a / p));
}

double NeuralNetwork::RandomWeight(Random& rng) {
    return static_cast<double>(rng.Below(10000) - 5000) / 10000.0;
}

void NeuralNetwork::Evaluate(std::span<const double> inputs, std::span<double> outputs) const {
    assert(static_cast<int>(inputs.size()) == Shape.Inputs);
    assert(static_cast<int>(outputs.size()) == Shape.Outputs);
    double layerA[MaxNeuronsPerLayer];
    double layerB[MaxNeuronsPerLayer];
    const double* x = inputs.data();
    const double* w = FlatWeights.data();
    const int layers = Shape.LayerCount();
    for (int l = 0; l < layers; ++l) {
        double* y = l + 1 == layers ? outputs.data() : (x == layerA ? layerB : layerA);
        const int neurons = Shape.NeuronsIn(l);
        const int n = Shape.InputsOf(l);
        for (int j = 0; j < neurons; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum = sum + w[k] * x[k];
            // The bias acts on a constant input of -1: a threshold subtracted from the sum.
            sum = sum + w[n] * -1.0;
            y[j] = Squash(sum, Shape.ActivationResponse);
            w += n + 1;
        }
        x = y;
    }
}

int NeuralNetwork::NeuronCount() const {
    int count = 0;
    for (int l = 0; l < Shape.LayerCount(); ++l)
        count += Shape.NeuronsIn(l);
    return count;
}

std::vector<double> NeuralNetwork::Activations(std::span<const double> inputs) const {
    assert(static_cast<int>(inputs.size()) == Shape.Inputs);
    std::vector<double> all(static_cast<std::size_t>(NeuronCount()));
    // The same sums in the same order as Evaluate, so that the outputs agree to the bit.
    const double* x = inputs.data();
    const double* w = FlatWeights.data();
    double* y = all.data();
    for (int l = 0; l < Shape.LayerCount(); ++l) {
        const int n = Shape.InputsOf(l);
        for (int j = 0; j < Shape.NeuronsIn(l); ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum = sum + w[k] * x[k];
            sum = sum + w[n] * -1.0;
            y[j] = Squash(sum, Shape.ActivationResponse);
            w += n + 1;
        }
        x = y;
        y += Shape.NeuronsIn(l);
    }
    return all;
}

} // namespace fraymind
